#pragma once
// A file and its view through an overlay (or another stacked mount) hold the same bytes, but
// they are one file: removing either removes both. Such a view never shows as a duplicate.
#include <cstdint>
#include <vector>

#include "compare/ProofClasses.h"
#include "walk/CandidateLists.h"

namespace vz {

// Among `records` (which carry their checksums), each file that shows one recorded earlier
// is set apart in `classes`. Costs a look at each device once when no overlay is involved.
void SetApartStackedViews(const CandidateLists& lists, const std::vector<std::uint32_t>& records,
                          ProofClasses& classes);

}  // namespace vz
