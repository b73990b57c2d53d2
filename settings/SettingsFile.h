#pragma once
// The scan settings kept in the settings file, section "options".
#include <string>

#include "platform/DateTime.h"
#include "platform/ProfileFile.h"
#include "walk/ScanSettings.h"

namespace vz {
// Missing file, key or bad value: the setting keeps what it held.
void LoadSettings(const std::string& iniFile, ScanSettings& settings, const RegionalFormat& fmt);
// One replace of the file: false, with the file as it was, when it could not be written.
// `more`: keys of the same section written after the settings' own, in the same replace.
bool SaveSettings(const std::string& iniFile, const ScanSettings& settings,
                  const ProfileEntries& more = {});

struct SaveResult {
    bool saved = false;
    std::string reason;  // why not, for the user
};
// The program's save: a file without a write permission bit is left as it is, and the folder
// of a file not yet made is created.
SaveResult SaveSettingsFile(const std::string& iniFile, const ScanSettings& settings,
                            const ProfileEntries& more = {});

}  // namespace vz
