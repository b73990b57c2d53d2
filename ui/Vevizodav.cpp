// The program: one main window and the options dialog, no arguments beyond Qt's own.
#include <clocale>

#include "platform/OpenFileLimit.h"
#include "settings/OptionUnit.h"
#include "ui/CloneUnit.h"
#include "ui/VevizodavApplication.h"
#include "walk/ScanFolder.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    vz::RaiseOpenFileLimit(vz::OpenFilesForAWalk);
    vz::VevizodavApplication application(argc, argv);
    vz::TCloneForm cloneForm;
    TOptionDlg optionDlg(&cloneForm);
    cloneForm.OptionDlg = &optionDlg;
    cloneForm.show();
    return application.exec();
}
