#pragma once
// Profile (INI) files read and written key by key: section and key names match in any letter
// case, and every other line of the file is kept as it was.
#include <optional>
#include <string>

namespace vz {

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key);
// Creates the file and the section when missing. False when the file cannot be written.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
// Profile integer: optional sign, then hexadecimal after $, x, X, 0x or 0X (at most eight
// digits, a 32-bit pattern), else decimal in the signed 32-bit range.
std::optional<int> ParseProfileInt(const std::string& text);

}  // namespace vz
