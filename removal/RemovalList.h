#pragma once
// The list vevizodav-remove acts on, as vevizodav-scan printed it. The whole list is checked
// before anything is removed: a line that is not a row the scanner could have written stops
// it, with the line's number. No line is held past the length of the longest row, so a list
// cannot make the command take more memory than its rows need.
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "removal/VerifiedRemoval.h"

namespace vz {

// A path escaped byte by byte as \xNN, and the other fields at their widest.
constexpr std::size_t LongestRow = 4 * PATH_MAX + 256;

// Why `line` (without its line break) is not a row, or "" when it is one.
std::string RowProblem(std::string_view line);

// Rows in a run with the same shade are one group. False, with `error` naming the first line
// that is not a row (or the read that failed), when the list is not to be acted on.
bool ReadRemovalList(std::FILE* in, std::vector<std::vector<GroupMember>>& groups,
                     std::string& error);

}  // namespace vz
