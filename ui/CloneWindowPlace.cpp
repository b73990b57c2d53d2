// What the window keeps between runs besides the scan settings: the folder list, its place
// and size, and the widths of the result list's columns; and the room the file names get.
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMoveEvent>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ListRowDelegate.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

namespace {
constexpr int kWidestColumn = 4000;  // a width beyond any screen came from a damaged file
constexpr int kMeasuredNames = 16;   // the longest names of a batch, measured in pixels
constexpr int kNameShareOfList = 3;  // a fitted name column takes at most a third of the list

QRect AvailableAround(const QRect& place) {
    const QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : place;
}

// A place saved on a larger or a since unplugged screen is pulled onto the present one.
QRect FittedToScreen(QRect place, const QSize& least) {
    const QRect screen = AvailableAround(place);
    place.setSize(place.size().boundedTo(screen.size()).expandedTo(least));
    place.moveLeft(std::clamp(place.left(), screen.left(),
                              std::max(screen.left(), screen.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - place.height())));
    return place;
}
}  // namespace

void TCloneForm::RestoreWindow() {
    RememberedWindow remembered;
    LoadRememberedWindow(IniFileName, remembered);
    for (const std::string& folder : remembered.Folders) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(folder));
        if (!FolderListed(path)) AppendFolderRow(path);
    }
    QHeaderView* header = FilesListView->horizontalHeader();
    const int columns =
        std::min<int>(FilesModel::ColumnCount, static_cast<int>(remembered.ColumnWidths.size()));
    for (int column = 0; column < columns; ++column) {
        const int width = remembered.ColumnWidths[static_cast<std::size_t>(column)];
        if (width >= header->minimumSectionSize() && width <= kWidestColumn)
            FilesListView->setColumnWidth(column, width);
    }
    const bool saved = remembered.Width > 0;
    const QRect place =
        saved ? QRect(remembered.Left, remembered.Top, remembered.Width, remembered.Height)
              : QRect(pos(), size());
    const QRect fitted = FittedToScreen(place, minimumSizeHint());
    resize(fitted.size());
    if (saved) move(fitted.topLeft());
    normalPlace_ = QRect(pos(), size());
    if (remembered.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

RememberedWindow TCloneForm::WindowNow() const {
    RememberedWindow now;
    now.Folders = FolderRowPaths();
    now.Placed = isVisible();
    now.Left = normalPlace_.left();
    now.Top = normalPlace_.top();
    now.Width = normalPlace_.width();
    now.Height = normalPlace_.height();
    now.Maximized = isMaximized();
    for (int column = 0; column < FilesModel::ColumnCount; ++column)
        now.ColumnWidths.push_back(FilesListView->columnWidth(column));
    return now;
}

// The place out of the maximized or full-screen state is the one a later run starts in.
void TCloneForm::NotePlace() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    normalPlace_ = QRect(pos(), size());
}

void TCloneForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    NotePlace();
}

// Saved at every change of the folder list and at the close, so a failure to save would be
// told over and over; once a run is enough.
void TCloneForm::RememberWindow() {
    const SaveResult result =
        SaveSettingsFile(IniFileName, Settings, RememberedWindowEntries(WindowNow()));
    if (result.saved || windowSaveFailureTold_) return;
    windowSaveFailureTold_ = true;
    Dialogs().Error(this, ApplicationTitle,
                    QStringLiteral("The folder list and the window's place could not be saved to "
                                   "%1: %2.")
                        .arg(QFile::decodeName(QByteArray::fromStdString(IniFileName)),
                             QString::fromLocal8Bit(result.reason.c_str())));
}

// A page out of sight is not laid out again; the shown one has the width the other will get.
int TCloneForm::ResultListWidth() const {
    if (FilesListView->isVisible()) return FilesListView->viewport()->width();
    const QMargins margins = TabSheet2->layout()->contentsMargins();
    return PageControl->currentWidget()->width() - margins.left() - margins.right() -
           2 * FilesListView->frameWidth();
}

void TCloneForm::SetUpNameColumnFit() {
    connect(&Files(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { FitFileNameColumn(first, last); });
    connect(FilesListView->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column) {
                if (column == FilesModel::FileNameColumn && !fittingNameColumn_)
                    nameColumnChosen_ = true;
            });
}

// New rows widen the File Name column to their longest name, up to a share of the list, so
// the folder column keeps room too. A width the user dragged it to is left alone; only the
// longest names by bytes are measured, so a million rows cost no more than a look at each.
void TCloneForm::FitFileNameColumn(int first, int last) {
    if (nameColumnChosen_ || last < first) return;
    std::vector<int> rows(static_cast<std::size_t>(last - first + 1));
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = first + static_cast<int>(k);
    const auto longer = [this](int a, int b) {
        return Files().File(a).name.size() > Files().File(b).name.size();
    };
    const auto measured = rows.begin() + std::min<std::ptrdiff_t>(kMeasuredNames, rows.size());
    std::partial_sort(rows.begin(), measured, rows.end(), longer);
    const auto* delegate = static_cast<const ListRowDelegate*>(FilesListView->itemDelegate());
    QStyleOptionViewItem option;
    option.initFrom(FilesListView);
    option.rect.setHeight(FilesListView->verticalHeader()->defaultSectionSize());
    int needed = 0;
    for (auto row = rows.begin(); row != measured; ++row) {
        const QModelIndex index = Files().index(*row, FilesModel::FileNameColumn);
        needed = std::max(needed, delegate->WholeTextWidth(option, index));
    }
    if (FilesListView->showGrid()) needed += 1;  // the cell is its column less the grid line
    const int cap = ResultListWidth() / kNameShareOfList;
    const int width = std::min(needed, cap);
    if (width <= FilesListView->columnWidth(FilesModel::FileNameColumn)) return;
    fittingNameColumn_ = true;
    FilesListView->setColumnWidth(FilesModel::FileNameColumn, width);
    fittingNameColumn_ = false;
}

}  // namespace vz
