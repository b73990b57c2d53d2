#pragma once
// The scan settings kept in the profile file beside the executable, section "options".
#include <string>

#include "platform/DateTime.h"
#include "search/ScanSettings.h"

namespace vz {

std::string IniFileNameFor(const std::string& executablePath);  // extension becomes ".ini"
std::string IniFileName();                                      // for the running executable

// Missing file, key or bad value: the setting keeps what it held.
void LoadSettings(const std::string& iniFile, ScanSettings& settings, const RegionalFormat& fmt);
// False at the first key that could not be written; keys before it stay written.
bool SaveSettings(const std::string& iniFile, const ScanSettings& settings);

}  // namespace vz
