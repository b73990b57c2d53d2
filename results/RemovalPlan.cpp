/*
 * Turns the checked flags of a result into an ordered list of file indices to remove. Each group
 * is split into going and staying, groups with nothing to go are left out, and the rest are sorted
 * by folder. The result is only read, and the plan refers to it by index, so it holds only while
 * the files and groups keep their places.
 */
#include "results/RemovalPlan.h"

#include <algorithm>
#include <numeric>

namespace vz {

namespace {

// The place of each folder when the folders are sorted by their bytes.
std::vector<std::uint32_t> FolderRanks(const ScanResult& result) {
    std::vector<std::uint32_t> sorted(result.folders.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(), [&result](std::uint32_t a, std::uint32_t b) {
        return result.folders[a] < result.folders[b];
    });
    std::vector<std::uint32_t> rank(sorted.size());
    // Inverts the sorted order, so later comparisons are between integers: folders "/b/", "/a/"
    // sort to indices 1, 0, which gives rank[1] = 0 and rank[0] = 1.
    for (std::uint32_t k = 0; k < sorted.size(); ++k) rank[sorted[k]] = k;
    return rank;
}

}  // namespace

std::vector<PlannedGroup> PlanRemoval(const ScanResult& result) {
    const std::vector<std::uint32_t> rank = FolderRanks(result);
    const auto folderRank = [&](std::uint32_t file) { return rank[result.files[file].folder]; };
    std::vector<PlannedGroup> plan;
    for (std::uint32_t g = 0; g < result.groups.size(); ++g) {
        PlannedGroup planned;
        planned.group = g;
        for (std::uint32_t i = result.groups[g].begin; i < result.groups[g].end; ++i)
            (result.files[i].checked && !result.Protected(i) ? planned.going : planned.staying)
                .push_back(i);
        // The sort of the plan reads going.front(), so no group may enter it with that list empty.
        if (planned.going.empty()) continue;
        // Stable, so files of one folder keep the list's order.
        std::stable_sort(
            planned.going.begin(), planned.going.end(),
            [&](std::uint32_t a, std::uint32_t b) { return folderRank(a) < folderRank(b); });
        plan.push_back(std::move(planned));
    }
    std::stable_sort(plan.begin(), plan.end(), [&](const PlannedGroup& a, const PlannedGroup& b) {
        return folderRank(a.going.front()) < folderRank(b.going.front());
    });
    return plan;
}

}  // namespace vz
