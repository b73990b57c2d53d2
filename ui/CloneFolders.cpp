// The folder list: rows of folders to scan, added through the folder browser.
#include <QFile>

#include "platform/DirListing.h"
#include "ui/CloneUnit.h"
#include "ui/UserDialogs.h"

namespace vz {

void TCloneForm::AddFolderToolButtonClick() {
    ShowPage(TabSheet1);
    if (!Dialogs().BrowseForFolder(this, QStringLiteral("Please select one folder."), LastFolder))
        return;
    if (LastFolder.isEmpty() || !FolderExists(QFile::encodeName(LastFolder).toStdString())) return;
    if (!FolderListed(LastFolder)) AppendFolderRow(LastFolder);
}

void TCloneForm::RemoveFolderToolButtonClick() {
    ShowPage(TabSheet1);
    if (FolderListView->rowCount() == 0) return;
    const QModelIndexList selected = FolderListView->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        Dialogs().Information(this, QStringLiteral("Please select one Folder."));
        return;
    }
    FolderListView->removeRow(selected.constFirst().row());
}

// Letter case counts: on Linux two spellings are two folders.
bool TCloneForm::FolderListed(const QString& path) {
    for (int row = 0; row < FolderListView->rowCount(); ++row) {
        if (FolderListView->item(row, 0)->text() == path) {
            FolderListView->setCurrentCell(row, 0);
            return true;
        }
    }
    return false;
}

void TCloneForm::AppendFolderRow(const QString& path) {
    const int row = FolderListView->rowCount();
    FolderListView->insertRow(row);
    FolderListView->setItem(row, 0, new QTableWidgetItem(path));
    FolderListView->setCurrentCell(row, 0);
}

std::string TCloneForm::FolderRowPath(int row) const {
    const QTableWidgetItem* item = FolderListView->item(row, 0);
    return item ? QFile::encodeName(item->text()).toStdString() : std::string();
}

std::vector<std::string> TCloneForm::FolderRowPaths() const {
    std::vector<std::string> paths;
    for (int row = 0; row < FolderListView->rowCount(); ++row) paths.push_back(FolderRowPath(row));
    return paths;
}

}  // namespace vz
