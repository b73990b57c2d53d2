#pragma once
// Profile (INI) files read and written key by key: section and key names match in any letter
// case, and every other line of the file is kept as it was.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vz {

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key);
// The values of `keys` in `section`, from one read of the file; none for a key not there.
std::vector<std::optional<std::string>> ReadProfileStrings(const std::string& file,
                                                           const std::string& section,
                                                           const std::vector<std::string>& keys);
// Creates the file and the section when missing. False when the file cannot be written.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
// Every key and value set with one replace of the file. False, with the file as it was, when
// one of them cannot be written or the file cannot.
using ProfileEntries = std::vector<std::pair<std::string, std::string>>;  // key, value
bool WriteProfileStrings(const std::string& file, const std::string& section,
                         const ProfileEntries& entries);
// Profile integer: optional sign, then hexadecimal after $, x, X, 0x or 0X (at most eight
// digits, a 32-bit pattern), else decimal in the signed 32-bit range.
std::optional<int> ParseProfileInt(const std::string& text);

}  // namespace vz
