#pragma once
// What a removal does with each group: the checked files go, the unchecked and the protected
// ones stay. The
// groups come folder by folder, so that one removal after another works in the same folder
// rather than jumping across the disk in the order of the checksums.
#include <cstdint>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

struct PlannedGroup {
    std::uint32_t group = 0;
    std::vector<std::uint32_t> going;    // its checked files, folder by folder
    std::vector<std::uint32_t> staying;  // its unchecked files, in the list's order
    bool EveryCopyChecked() const { return staying.empty(); }
};

// Only groups with a checked file, ordered by the folder of their first file to go.
std::vector<PlannedGroup> PlanRemoval(const ScanResult& result);

}  // namespace vz
