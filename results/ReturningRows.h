#pragma once
// Rows a clean-up took out of the list, kept so that an undo can show again the files it put
// back. Each group is kept whole as it was just before its rows left.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

struct LeavingRow {
    std::string folder;  // ends with '/'
    ResultFile file;
    bool acted = false;  // removed, trashed or replaced; otherwise a copy left in the group
};

struct LeavingGroup {
    std::uint32_t checksum = 0;
    std::vector<LeavingRow> rows;
};

// The groups of the `acted` files (ascending), each with every row it has now.
std::vector<LeavingGroup> GroupsLeaving(const ScanResult& result,
                                        const std::vector<std::size_t>& acted);

// The acted rows whose paths are in `back` come back unchecked, with the stamp their file has
// now: into their group when a copy of it is still listed, else with the copies the scan saw
// that are still as it saw them, as a group of their own at the end when that makes two rows.
void PutRowsBack(ScanResult& result, const std::vector<LeavingGroup>& groups,
                 const std::set<std::string>& back);

}  // namespace vz
