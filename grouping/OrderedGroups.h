#pragma once
// The groups of the size-first search, in an order people can predict: groups in the order of
// their checksum texts, and in each group first the files under the folder highest in the
// folder list, then by full path in byte order. The scan then puts each group's copies in the
// order of its keep priorities (results/CopyOrder.h), which never looks outside the group.
#include <cstdint>
#include <vector>

#include "compare/ProofClasses.h"
#include "grouping/ListDuplicates.h"
#include "walk/CandidateLists.h"

namespace vz {

// `records` were read whole and carry their checksums; `classes` keeps files whose bytes
// differ apart.
void ListOrderedDuplicates(const CandidateLists& lists, std::vector<std::uint32_t> records,
                           const ProofClasses& classes, GroupingObserver& observer,
                           ScanResult& result);

// The same groups, made while `lists` gives its records back, so that the records and the
// rows are never all held at once; the rows come all at once at the end, and `lists` is left
// empty.
void ListOrderedDuplicatesGivingBack(CandidateLists& lists, std::vector<std::uint32_t> records,
                                     const ProofClasses& classes, GroupingObserver& observer,
                                     ScanResult& result);

// Compares folder + name of one path with those of another, as the joined bytes would.
int ComparePaths(std::string_view folderA, std::string_view nameA, std::string_view folderB,
                 std::string_view nameB);

}  // namespace vz
