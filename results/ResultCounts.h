#pragma once
// What a result holds, at a glance.
#include <cstdint>

#include "results/ScanResult.h"

namespace vz {

struct ResultCounts {
    std::int64_t groups = 0;
    std::int64_t files = 0;
    std::int64_t checked = 0;
    std::int64_t checkedBytes = 0;      // what removing the checked files frees
    std::int64_t everyCopyChecked = 0;  // groups that would keep no copy
};

ResultCounts CountResult(const ScanResult& result);
// Adds (sign +1) or takes away (-1) one group's checked files.
void CountGroup(const ScanResult& result, const ResultGroup& group, ResultCounts& counts, int sign);

}  // namespace vz
