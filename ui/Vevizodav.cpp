// The program: one main window and the options dialog, no arguments beyond Qt's own.
#include <clocale>

#include "settings/OptionUnit.h"
#include "ui/CloneUnit.h"
#include "ui/VevizodavApplication.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    vz::VevizodavApplication application(argc, argv);
    vz::TCloneForm cloneForm;
    TOptionDlg optionDlg(&cloneForm);
    cloneForm.OptionDlg = &optionDlg;
    cloneForm.show();
    return application.exec();
}
