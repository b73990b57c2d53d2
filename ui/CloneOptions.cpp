// The Scan Options command.
#include <QDialog>
#include <QFile>

#include "settings/OptionUnit.h"
#include "settings/SettingsFile.h"
#include "ui/CloneUnit.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

// Opens over the page the user is on: the options concern the folders as much as the result.
void TCloneForm::OptionsToolButtonClick() {
    if (!OptionDlg) return;  // a window made without its dialog has none to show
    OptionDlg->LoadFrom(Settings);
    // Once the program is to end after the running scan, the dialog closes at once.
    if (CloseRequested()) return;
    connect(OptionDlg, &TOptionDlg::Refused, this, &TCloneForm::OptionsRefused,
            Qt::UniqueConnection);
    OptionDlg->browseForFolder = [](QWidget* owner, const QString& title, QString& folder) {
        return Dialogs().BrowseForFolder(owner, title, folder);
    };
    OptionDlg->editKeepPriorities = [this](QWidget* owner) { EditKeepPriorities(owner); };
    if (Dialogs().ShowModal(*OptionDlg) != QDialog::Accepted) return;
    OptionDlg->StoreTo(Settings);
    SaveSettingsOrSay();
}

// A failed save keeps the new settings for this run only; the user should know that.
void TCloneForm::SaveSettingsOrSay() {
    const SaveResult result =
        SaveSettingsFile(IniFileName, Settings, RememberedWindowEntries(WindowNow()));
    if (!result.saved) {
        Dialogs().Error(this, ApplicationTitle,
                        QStringLiteral("The settings could not be saved to %1: %2.")
                            .arg(QFile::decodeName(QByteArray::fromStdString(IniFileName)),
                                 QString::fromLocal8Bit(result.reason.c_str())));
    }
}

void TCloneForm::OptionsRefused(const QString& problem) {
    Dialogs().Information(OptionDlg, problem);
}

}  // namespace vz
