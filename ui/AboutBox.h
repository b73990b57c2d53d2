#pragma once
// The program's About box: name, version, what it does and under which licence.
class QWidget;

namespace vz {

// Shown modally through the dialogs seam, so tests read it instead of answering it.
void ShowAboutBox(QWidget* owner);

}  // namespace vz
