// Keep rules of the pop-up menu: one copy of every group stays, chosen by age, path length or
// the order of the scan folders.
#include "results/KeepRules.h"
#include "search/ScanPipeline.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"

namespace vz {

void TCloneForm::KeepOldest1Click() {
    ApplyKeepRule(KeepRule::Oldest);
}

void TCloneForm::KeepNewest1Click() {
    ApplyKeepRule(KeepRule::Newest);
}

void TCloneForm::KeepShortestPath1Click() {
    ApplyKeepRule(KeepRule::ShortestPath);
}

void TCloneForm::KeepByFolderOrder1Click() {
    ApplyKeepRule(KeepRule::FolderOrder);
}

void TCloneForm::ApplyKeepRule(KeepRule rule) {
    ShowPage(TabSheet2);
    std::vector<std::string> folders;
    for (int row = 0; row < FolderListView->rowCount(); ++row)
        folders.push_back(FolderRowPath(row));
    MarkShown([&](ScanResult& result) { vz::ApplyKeepRule(result, rule, folders); });
}

void TCloneForm::ApplyKeepPriorities() {
    ShowPage(TabSheet2);
    Files().OrderCopies(PrioritiesFromSaved(Settings.KeepOrder),
                        WalkedFolderPaths(FolderRowPaths()));
}

}  // namespace vz
