// The folder list: rows of folders to scan, added through the folder browser or dropped from a
// file manager, in the order the user gives them; a row may be protected.
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QUrl>
#include <algorithm>

#include "platform/DirListing.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ResultsController.h"
#include "ui/UserDialogs.h"

namespace vz {

namespace {

constexpr int ProtectedRole = Qt::UserRole;

}  // namespace

void TCloneForm::AddFolderToolButtonClick() {
    ShowPage(TabSheet1);
    if (!Dialogs().BrowseForFolder(this, QStringLiteral("Please select one folder."), LastFolder))
        return;
    if (LastFolder.isEmpty() || !FolderExists(QFile::encodeName(LastFolder).toStdString())) return;
    if (FolderListed(LastFolder)) return;
    AppendFolderRow(LastFolder);
    RememberWindow();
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
    RememberWindow();
}

// Letter case counts: on Linux two spellings are two folders.
bool TCloneForm::FolderListed(const QString& path) {
    for (int row = 0; row < FolderListView->rowCount(); ++row) {
        if (!IsCatalogueRow(row) && FolderListView->item(row, 0)->text() == path) {
            FolderListView->setCurrentCell(row, 0);
            return true;
        }
    }
    return false;
}

void TCloneForm::AppendFolderRow(const QString& path) {
    const int row = FolderListView->rowCount();
    FolderListView->insertRow(row);
    auto* item = new QTableWidgetItem(path);
    // A row dragged over another goes before or after it, never into it.
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    FolderListView->setItem(row, 0, item);
    FolderListView->setCurrentCell(row, 0);
    const std::vector<std::string>& remembered = Settings.ProtectedFolders;
    if (std::find(remembered.begin(), remembered.end(), FolderRowPath(row)) != remembered.end())
        ShowFolderRowProtected(row, true);
}

bool TCloneForm::FolderRowProtected(int row) const {
    const QTableWidgetItem* item = FolderListView->item(row, 0);
    return item && item->data(ProtectedRole).toBool();
}

void TCloneForm::ShowFolderRowProtected(int row, bool isProtected) {
    QTableWidgetItem* item = FolderListView->item(row, 0);
    item->setData(ProtectedRole, isProtected);
    item->setIcon(isProtected ? QIcon(QStringLiteral(":/icons/lock.svg")) : QIcon());
    item->setToolTip(isProtected ? QStringLiteral("Protected: no file under this folder is "
                                                  "checked or removed")
                                 : QString());
}

// Not while a scan runs: the result being found is protected by the rows it started with.
void TCloneForm::ProtectFolder1Click() {
    ShowPage(TabSheet1);
    const int row = FolderListView->currentRow();
    if (scanInProgress_ || RemovalInProgress() || row < 0 || IsCatalogueRow(row)) return;
    const bool isProtected = !FolderRowProtected(row);
    ShowFolderRowProtected(row, isProtected);
    RememberProtection(FolderRowPath(row), isProtected);
    ApplyProtection();
}

void TCloneForm::RememberProtection(const std::string& path, bool isProtected) {
    std::vector<std::string>& remembered = Settings.ProtectedFolders;
    remembered.erase(std::remove(remembered.begin(), remembered.end(), path), remembered.end());
    if (isProtected) remembered.push_back(path);
    SaveSettingsOrSay();
}

// A group dropped here comes back only with the next scan, as a removed row would.
void TCloneForm::ApplyProtection() {
    const std::vector<std::string> folders = ProtectedFolderPaths();
    Files().Mark([&](ScanResult& result) { result.Protect(folders); });
    Files().DropProtectedGroups();
    Results().ShadeShownGroups(0);
}

std::vector<std::string> TCloneForm::ProtectedFolderPaths() const {
    std::vector<std::string> paths;
    for (int row = 0; row < FolderListView->rowCount(); ++row) {
        if (!FolderRowProtected(row)) continue;
        const std::string path = FolderRowPath(row);
        paths.push_back(RealFolderPath(path).value_or(path));
    }
    return paths;
}

void TCloneForm::MoveUp1Click() {
    ShowPage(TabSheet1);
    const int row = FolderListView->currentRow();
    if (row >= 0) MoveFolderRow(row, row - 1);
}

void TCloneForm::MoveDown1Click() {
    ShowPage(TabSheet1);
    const int row = FolderListView->currentRow();
    if (row >= 0) MoveFolderRow(row, row + 1);
}

// Like Add and Remove Folder, not while a scan runs: the scan orders its groups by the list.
void TCloneForm::MoveFolderRow(int from, int to) {
    const int rows = FolderListView->rowCount();
    if (scanInProgress_ || from < 0 || from >= rows || to < 0 || to >= rows || from == to) return;
    QTableWidgetItem* item = FolderListView->takeItem(from, 0);
    FolderListView->removeRow(from);
    FolderListView->insertRow(to);
    FolderListView->setItem(to, 0, item);
    FolderListView->setCurrentCell(to, 0);
    RememberWindow();
}

void TCloneForm::AddDroppedFolders(const QList<QUrl>& urls) {
    if (scanInProgress_) return;
    ShowPage(TabSheet1);
    bool added = false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!FolderExists(QFile::encodeName(path).toStdString())) continue;
        LastFolder = path;
        if (FolderListed(path)) continue;
        AppendFolderRow(path);
        added = true;
    }
    if (added) RememberWindow();
}

std::string TCloneForm::FolderRowPath(int row) const {
    const QTableWidgetItem* item = FolderListView->item(row, 0);
    return item ? QFile::encodeName(item->text()).toStdString() : std::string();
}

// Catalogue rows are no folders to walk, nor remembered with the list.
std::vector<std::string> TCloneForm::FolderRowPaths() const {
    std::vector<std::string> paths;
    for (int row = 0; row < FolderListView->rowCount(); ++row)
        if (!IsCatalogueRow(row)) paths.push_back(FolderRowPath(row));
    return paths;
}

}  // namespace vz
