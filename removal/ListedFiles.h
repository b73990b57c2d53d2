#pragma once
// What vevizodav-remove holds of a list it read, whichever form the list had.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

// A path escaped byte by byte as \xNN, and the other fields at their widest.
constexpr std::size_t LongestRow = 4 * PATH_MAX + 256;

// A list read back into a scan result.
struct ListedFiles {
    ScanResult result;
    // The CSV gives each file's size and modification time (to the second), to be checked
    // against the file before it is acted on; the tab-separated list gives neither.
    bool stamped = false;
    std::vector<std::uint32_t> inexact;  // files whose path the CSV could not write exactly
};

}  // namespace vz
