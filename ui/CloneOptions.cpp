// The Scan Options command.
#include "ui/CloneUnit.h"

namespace vz {

void TCloneForm::OptionsToolButtonClick() {
    ShowPage(TabSheet2);
}

}  // namespace vz
