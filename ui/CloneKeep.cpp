// Keep rules of the pop-up menu: one copy of every group stays, chosen by age, path length or
// the order of the scan folders.
#include "results/KeepRules.h"
#include "search/ScanPipeline.h"
#include "settings/KeepPrioritiesUnit.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ResultsController.h"
#include "ui/UserDialogs.h"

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
    if (RemovalInProgress()) return;
    Results().ApplyKeepRule(rule, folders);
}

// The rows of a running removal keep their places until it ends.
void TCloneForm::ApplyKeepPriorities() {
    if (RemovalInProgress()) return;
    ShowPage(TabSheet2);
    Results().ApplyKeepPriorities(PrioritiesFromSaved(Settings.KeepOrder),
                                  WalkedFolderPaths(FolderRowPaths()));
}

void TCloneForm::KeepPriorities1Click() {
    EditKeepPriorities(this);
}

void TCloneForm::EditKeepPriorities(QWidget* owner) {
    TKeepPrioritiesDlg dialog(owner);
    dialog.LoadFrom(PrioritiesFromSaved(Settings.KeepOrder));
    connect(&dialog, &TKeepPrioritiesDlg::Refused, &dialog,
            [&dialog](const QString& problem) { Dialogs().Information(&dialog, problem); });
    if (Dialogs().ShowModal(dialog) != QDialog::Accepted) return;
    Settings.KeepOrder = SavedPriorities(dialog.Priorities());
    SaveSettingsOrSay();
    // A running scan orders its groups by the list it started with; the rows it is still
    // bringing in would not follow a new one. The next scan takes the new list.
    if (!scanInProgress_ && Files().Count() > 0) ApplyKeepPriorities();
}

}  // namespace vz
