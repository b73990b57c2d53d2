// Selecting and deleting duplicates.
#include "ui/CloneUnit.h"

namespace vz {

void TCloneForm::CheckAll1Click() {
    ShowPage(TabSheet2);
}

void TCloneForm::UncheckAll1Click() {
    ShowPage(TabSheet2);
}

void TCloneForm::SmartSelect1Click() {
    ShowPage(TabSheet2);
}

void TCloneForm::RemoveToolButtonClick() {
    ShowPage(TabSheet2);
}

}  // namespace vz
