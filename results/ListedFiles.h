#pragma once
// What vevizodav-remove holds of a list it read, whichever form the list had.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

// A path escaped byte by byte as \xNN, and the other fields at their widest.
constexpr std::size_t LongestRow = 4 * PATH_MAX + 256;

// Why a row the scanner writes of a file deep enough is left alone: the system takes no such
// path, or the reader holds no such line.
constexpr const char* PathLongerThanPathMax = "its path is longer than PATH_MAX";
constexpr const char* LongerThanAnyRow = "it is longer than any row";

// A catalogue's copy of group `group` (as read, before any file leaves the list), on the
// drive labelled `drive`.
struct CatalogueCopyRow {
    std::uint32_t group = 0;
    std::string drive;
};

struct LeftAloneRow {
    long line = 0;
    std::string reason;
};

// A list read back into a scan result.
struct ListedFiles {
    ScanResult result;
    // The CSV gives each file's size and modification time (to the second), to be checked
    // against the file before it is acted on; the tab-separated list gives neither.
    bool stamped = false;
    std::vector<std::uint32_t> inexact;   // files whose path the CSV could not write exactly
    std::vector<LeftAloneRow> leftAlone;  // in no group: neither acted on nor relied on
    std::vector<CatalogueCopyRow> catalogueCopies;  // never in the result: nothing here to act on

    // Takes the row of `line` as left alone when `problem` is one of a row too long; false
    // for any other problem.
    bool LeaveAlone(long line, const std::string& problem) {
        if (problem != PathLongerThanPathMax && problem != LongerThanAnyRow) return false;
        leftAlone.push_back(LeftAloneRow{line, problem});
        return true;
    }
};

}  // namespace vz
