#pragma once
// What the main window keeps between runs besides the scan settings: the folder list and where
// the window stood. Its keys sit in the settings file's section "options" after the scan
// settings' keys, written in the same replace of the file.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ProfileFile.h"

namespace vz {

struct RememberedWindow {
    // The folder list in its order; the protection of a row comes from `protectedfolders`.
    std::vector<std::string> Folders{};
    // The frame's place and the window's size out of the maximized state; no size (0) when
    // the window was never saved.
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Maximized = false;
    std::vector<std::int32_t> ColumnWidths{};  // the result list's, left to right
    // The geometry keys are written only when the window was on the screen to have one.
    bool Placed = false;
};

// A missing file or key leaves the field as it was; a bad number, or a size below 1, too.
void LoadRememberedWindow(const std::string& iniFile, RememberedWindow& window);
ProfileEntries RememberedWindowEntries(const RememberedWindow& window);

}  // namespace vz
