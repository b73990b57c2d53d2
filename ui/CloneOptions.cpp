// The Scan Options command.
#include <QDialog>

#include "settings/OptionUnit.h"
#include "settings/SettingsFile.h"
#include "ui/CloneUnit.h"
#include "ui/UserDialogs.h"

namespace vz {

void TCloneForm::OptionsToolButtonClick() {
    ShowPage(TabSheet2);
    if (!OptionDlg) return;  // a window made without its dialog has none to show
    OptionDlg->LoadFrom(Settings);
    // Once the program is to end after the running scan, the dialog closes at once.
    if (CloseRequested()) return;
    if (Dialogs().ShowModal(*OptionDlg) != QDialog::Accepted) return;
    OptionDlg->StoreTo(Settings);
    SaveSettings(IniFileName, Settings);  // a failed save keeps the new settings in memory only
}

}  // namespace vz
