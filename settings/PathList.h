#pragma once
// A list of folder paths as one value of the settings file: separated by ';', with '%', ';',
// blanks and control bytes written as %XX, so that any path a folder can have comes back
// whole and the line stays one line.
#include <string>
#include <vector>

namespace vz {

std::string EncodePathList(const std::vector<std::string>& paths);
// Empty parts are dropped; a '%' not followed by two hex digits stays as it is.
std::vector<std::string> DecodePathList(const std::string& text);

}  // namespace vz
