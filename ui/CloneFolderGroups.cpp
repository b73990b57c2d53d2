// The Duplicate Folders page: the folder groups of the last scan, the kept folder first in
// each; a double-click on a folder shows its files on the Duplicate Files page.
#include <QHeaderView>
#include <algorithm>

#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/FoldersModel.h"
#include "ui/ListRowDelegate.h"

namespace vz {

namespace {

constexpr int kFoldersColumnWidths[FoldersModel::ColumnCount] = {420, 70, 60, 100, 100};

}  // namespace

void TCloneForm::SetUpFolderGroups() {
    for (int column = 0; column < FoldersModel::ColumnCount; ++column)
        FoldersListView->setColumnWidth(column, kFoldersColumnWidths[column]);
    FoldersListView->setTextElideMode(Qt::ElideMiddle);
    FoldersListView->horizontalHeader()->setSectionResizeMode(FoldersModel::FolderColumn,
                                                              QHeaderView::Stretch);
    FoldersListView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FoldersListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const int rowHeight = FilesListView->verticalHeader()->defaultSectionSize();
    FoldersListView->verticalHeader()->setMinimumSectionSize(rowHeight);
    FoldersListView->verticalHeader()->setDefaultSectionSize(rowHeight);
    FoldersListView->setItemDelegate(new ListRowDelegate(
        FoldersListView, [this](QStyleOptionViewItem& option, const QModelIndex& index) {
            ShadeRow(option, index.data(FoldersModel::ShadeRole).toInt() == 1);
        }));
    connect(FoldersListView, &QAbstractItemView::doubleClicked, this,
            [this] { RunHandler(&TCloneForm::FoldersListViewDblClick); });
}

void TCloneForm::FoldersListViewDblClick() {
    const QModelIndex current = FoldersListView->currentIndex();
    if (!current.isValid()) return;
    FilterEdit->setText(QString::fromUtf8(FolderGroupsModel().Member(current.row()).path));
    ShowPage(TabSheet2);
    FilesListView->setFocus();
}

}  // namespace vz
