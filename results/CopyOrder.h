#pragma once
// The order of the copies in a group, by keep priorities: a protected copy first, then the
// rules that are on, in their order, then the full path in byte order. The first copy is the
// one that stays.
#include <cstdint>
#include <string>
#include <vector>

#include "results/KeepPriorities.h"
#include "results/ScanResult.h"

namespace vz {

// `listedFolders`: the scan's folders from the top of the folder list, as path bytes. With
// none (a list read back, whose folders are not known) folder order is the order of the
// group's rows, and hidden folders are looked for from the root.
//
// Sorts every group's files and marks them: the first unchecked, the others checked, a
// protected copy never. Returns where each file went.
std::vector<std::uint32_t> OrderCopies(ScanResult& result, const KeepPriorities& priorities,
                                       const std::vector<std::string>& listedFolders);

// The same marks, the rows left where they are.
void KeepByPriorities(ScanResult& result, const KeepPriorities& priorities,
                      const std::vector<std::string>& listedFolders);

}  // namespace vz
