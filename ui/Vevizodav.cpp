// The program: one main window, no arguments beyond Qt's own.
#include <clocale>

#include "ui/CloneUnit.h"
#include "ui/VevizodavApplication.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    vz::VevizodavApplication application(argc, argv);
    vz::TCloneForm cloneForm;
    cloneForm.show();
    return application.exec();
}
