/*
 * Tallies the checked files of a result group by group; a caller that changes a group's flags can
 * take its share away before and add it again after, without a full recount.
 */
#include "results/ResultCounts.h"

namespace vz {

void CountGroup(const ScanResult& result, const ResultGroup& group, ResultCounts& counts,
                int sign) {
    std::uint32_t checked = 0;
    for (std::uint32_t i = group.begin; i < group.end; ++i) {
        if (!result.files[i].checked) continue;
        ++checked;
        counts.checkedBytes += sign * result.files[i].stamp.size;
    }
    // The cast keeps the product signed: -1 times an unsigned 3 would be 4294967293.
    counts.checked += sign * static_cast<std::int64_t>(checked);
    if (checked == group.Size()) counts.everyCopyChecked += sign;
}

ResultCounts CountResult(const ScanResult& result) {
    ResultCounts counts;
    counts.groups = static_cast<std::int64_t>(result.groups.size());
    counts.files = static_cast<std::int64_t>(result.files.size());
    for (const ResultGroup& group : result.groups) CountGroup(result, group, counts, +1);
    return counts;
}

}  // namespace vz
