// Row actions of the result list: open a file or its folder, copy paths.
#include <QAbstractItemView>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>

#include "ui/CloneUnit.h"
#include "ui/DesktopOpener.h"
#include "ui/FilesModel.h"
#include "ui/ResultsController.h"

namespace vz {

namespace {

QString PathOf(const FilesModel& files, int row) {
    return QFile::decodeName(QByteArray::fromStdString(files.Path(row)));
}

}  // namespace

void TCloneForm::SetUpRowActions() {
    // Several rows may be selected, so that their paths can be copied together.
    FilesListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double-click, or a single click where the desktop opens items so.
    connect(FilesListView, &QAbstractItemView::activated, this,
            [this] { RunHandler(&TCloneForm::OpenFile1Click); });
    connect(PopupMenu, &QMenu::aboutToHide, this, [this] {
        for (QAction* action : {OpenFile1, OpenContainingFolder1, CopyPath1})
            action->setEnabled(true);
    });
}

// From the folder list the row actions would reach rows out of sight: off while its menu is up.
void TCloneForm::PrepareRowActions(QAbstractItemView* view) {
    const bool onRows = view == FilesListView && Results().CurrentRow() >= 0;
    for (QAction* action : {OpenFile1, OpenContainingFolder1, CopyPath1})
        action->setEnabled(onRows);
}

void TCloneForm::OpenFile1Click() {
    const int row = Results().CurrentRow();
    if (row >= 0) OpenOnDesktop(PathOf(Files(), row));
}

void TCloneForm::OpenContainingFolder1Click() {
    const int row = Results().CurrentRow();
    if (row >= 0) OpenOnDesktop(QFileInfo(PathOf(Files(), row)).path());
}

// Said in the status bar: a box to close would only add a step.
void TCloneForm::OpenOnDesktop(const QString& path) {
    if (!QFileInfo::exists(path)) {
        news_ = QStringLiteral("\"%1\" cannot be opened: it is no longer there.").arg(path);
        return;
    }
    if (!OpenUrl(QUrl::fromLocalFile(path)))
        news_ = QStringLiteral("No program could be started to open \"%1\".").arg(path);
}

void TCloneForm::CopyPath1Click() {
    std::vector<int> rows = Results().SelectedRows();
    if (rows.empty() && Results().CurrentRow() >= 0) rows.push_back(Results().CurrentRow());
    if (rows.empty()) return;
    QStringList paths;
    for (int row : rows) paths << PathOf(Files(), row);
    QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

}  // namespace vz
