#pragma once
// The list vevizodav-remove acts on: the tab-separated rows vevizodav-scan printed, or the CSV
// that vevizodav-scan --format csv or the window's export wrote. The whole list is checked
// before anything is removed: a line that is not a row the scanner could have written stops
// it, with the line's number. A row too long to act on (its path past PATH_MAX, or the line
// past LongestRow) is left alone with its number. No line is held past the length of the
// longest row, so a list cannot make the command take more memory than its rows need.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "results/ListedFiles.h"

namespace vz {

// Why `line` (without its line break) is not a row, or "" when it is one.
std::string RowProblem(std::string_view line);

// In the tab-separated list a group is a run of rows with one shade and one checksum, so that
// two groups around a deleted one stay apart; in the CSV, a run of rows with one group number.
// False, with `error` naming the first line that is not a row (or the read that failed), when
// the list is not to be acted on.
bool ReadRemovalList(std::FILE* in, ListedFiles& list, std::string& error);

}  // namespace vz
