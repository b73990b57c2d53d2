// The result list seen another way: groups ordered by a column, filtered by a path text, and
// every file under one folder marked at once.
#include <QFile>
#include <QHeaderView>
#include <algorithm>
#include <string>

#include "results/GroupViews.h"
#include "results/Protection.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/UserDialogs.h"

namespace vz {

namespace {

// Sorting by the space to free goes by no column: the header shows no indicator for it.
constexpr int kSpaceToFreeOrder = FilesModel::ColumnCount;

GroupOrderKey KeyOfColumn(int column) {
    switch (column) {
        case kSpaceToFreeOrder:
            return GroupOrderKey::SpaceToFree;
        case FilesModel::FileSizeColumn:
            return GroupOrderKey::Size;
        case FilesModel::FileDateColumn:
            return GroupOrderKey::Date;
        case FilesModel::FolderNameColumn:
            return GroupOrderKey::Folder;
        default:
            return GroupOrderKey::Name;
    }
}

QString GroupsText(std::int64_t count) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("group")
                                                             : QStringLiteral("groups"));
}

}  // namespace

void TCloneForm::SetUpResultViews() {
    QHeaderView* header = FilesListView->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        clickedColumn_ = column;
        RunHandler(&TCloneForm::OrderByClickedColumn);
    });
    connect(FilterEdit, &QLineEdit::textChanged, this,
            [this] { RunHandler(&TCloneForm::FilterEditChange); });
    // A new scan, a removal or a new order makes the view start over, and forget what it hid.
    connect(&Files(), &QAbstractItemModel::modelReset, this,
            [this] { ApplyFilter(0, Files().Count() - 1); });
    connect(&Files(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { ApplyFilter(first, last); });
    ShowSortIndicator();
    // The page opens on its list; Tab leads on to the filter.
    setTabOrder(FilesListView, FilterEdit);
}

void TCloneForm::OrderByClickedColumn() {
    FilesHeaderClick(clickedColumn_);
}

// The first click orders by the column's natural direction, the next one reverses it.
void TCloneForm::FilesHeaderClick(int column) {
    if (scanInProgress_ || RemovalInProgress() || column < 0 || column > kSpaceToFreeOrder) return;
    const GroupOrderKey key = KeyOfColumn(column);
    sortDescending_ = column == sortColumn_ ? !sortDescending_ : DescendingFirst(key);
    sortColumn_ = column;
    Files().OrderGroups(key, sortDescending_);
    ShowSortIndicator();
}

void TCloneForm::KeepGroupOrder() {
    if (sortColumn_ >= 0) Files().OrderGroups(KeyOfColumn(sortColumn_), sortDescending_);
}

void TCloneForm::SortBySpaceToFree1Click() {
    ShowPage(TabSheet2);
    FilesHeaderClick(kSpaceToFreeOrder);
}

void TCloneForm::ShowSortIndicator() {
    QHeaderView* header = FilesListView->horizontalHeader();
    header->setSortIndicatorShown(sortColumn_ >= 0 && sortColumn_ < FilesModel::ColumnCount);
    header->setSortIndicator(sortColumn_,
                             sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TCloneForm::FilterEditChange() {
    ApplyFilter(0, Files().Count() - 1);
}

// Hides the rows of groups with no path holding the filter's text, and while a scan runs the
// groups with every copy protected, which leave at its end; a group is shown or hidden whole,
// so rows between first and last are widened to their groups.
void TCloneForm::ApplyFilter(int first, int last) {
    const std::string text = FilterEdit->text().toStdString();
    const ScanResult& result = Files().Result();
    if (last >= Files().Count()) last = Files().Count() - 1;
    int row = first;
    while (row >= 0 && row <= last) {
        const ResultGroup& group = result.GroupOf(static_cast<std::size_t>(row));
        const bool shown = (text.empty() || GroupMatches(result, group, text)) &&
                           !EveryCopyProtected(result, group);
        const int end = std::min(static_cast<int>(group.end), Files().Count());
        for (int i = static_cast<int>(group.begin); i < end; ++i)
            if (FilesListView->isRowHidden(i) == shown) FilesListView->setRowHidden(i, !shown);
        row = end;
    }
    ShadeShownGroups(first);
}

// Neighbours in sight never share a shade, whatever the filter, a removal or a protection took
// from between them.
void TCloneForm::ShadeShownGroups(int row) {
    ScanResult& result = Files().Result();
    if (row < 0 || row >= Files().Count()) return;
    std::size_t g = result.files[static_cast<std::size_t>(row)].group;
    std::uint8_t next = 0;
    for (std::size_t before = g; before-- > 0;)
        if (!FilesListView->isRowHidden(static_cast<int>(result.groups[before].begin))) {
            next = static_cast<std::uint8_t>(1 - result.groups[before].shade);
            break;
        }
    bool changed = false;
    for (; g < result.groups.size() && static_cast<int>(result.groups[g].begin) < Files().Count();
         ++g) {
        if (FilesListView->isRowHidden(static_cast<int>(result.groups[g].begin))) continue;
        changed = changed || result.groups[g].shade != next;
        result.groups[g].shade = next;
        next = static_cast<std::uint8_t>(1 - next);
    }
    if (changed) FilesListView->viewport()->update();
}

// A question about the checked files says how many of them the filter keeps out of sight.
QString TCloneForm::HiddenCheckedNote() const {
    std::int64_t hidden = 0;
    for (int row = 0; row < filesModel_->Count(); ++row)
        if (filesModel_->File(row).checked && FilesListView->isRowHidden(row)) ++hidden;
    if (hidden == 0) return QString();
    return QStringLiteral("\n\n%1 of them %2 hidden by the filter.")
        .arg(hidden)
        .arg(hidden == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

// Opens on the folder of the current row, where the user is looking.
bool TCloneForm::ChooseResultFolder(const QString& title, std::string& folder) {
    const int row = CurrentFileRow();
    QString chosen =
        row >= 0 ? QString::fromUtf8(Files().Result().FolderOf(static_cast<std::size_t>(row)))
                 : LastFolder;
    if (!Dialogs().BrowseForFolder(this, title, chosen) || chosen.isEmpty()) return false;
    folder = QFile::encodeName(chosen).toStdString();
    return true;
}

void TCloneForm::CheckInFolder1Click() {
    ShowPage(TabSheet2);
    std::string folder;
    if (Files().Count() == 0 ||
        !ChooseResultFolder(QStringLiteral("Check the files under which folder?"), folder))
        return;
    bool keepOne = true;
    const std::vector<bool> shown = ShownGroups();
    if (const std::int64_t bare = GroupsLosingEveryCopy(Files().Result(), folder, shown);
        bare > 0) {
        const ConfirmAnswer answer = Dialogs().Confirm(
            this, QStringLiteral("Check every copy of %1 too?").arg(GroupsText(bare)),
            QStringLiteral("Every unchecked copy of %1 is under this folder. Yes checks them "
                           "all, so no copy of their content would be left; No leaves one "
                           "copy of each unchecked.")
                .arg(GroupsText(bare)),
            true);
        if (answer == ConfirmAnswer::Cancel) return;
        keepOne = answer != ConfirmAnswer::Yes;
    }
    MarkShown([&](ScanResult& result) { CheckInFolder(result, folder, keepOne); });
}

void TCloneForm::UncheckInFolder1Click() {
    ShowPage(TabSheet2);
    std::string folder;
    if (Files().Count() == 0 ||
        !ChooseResultFolder(QStringLiteral("Uncheck the files under which folder?"), folder))
        return;
    MarkShown([&](ScanResult& result) { UncheckInFolder(result, folder); });
}

}  // namespace vz
