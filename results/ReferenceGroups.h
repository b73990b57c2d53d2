#pragma once
// "Only groups with a protected copy": the protected folders as a reference, so that what is
// listed is what is already there, in the copies that may go.
#include <cstddef>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

// The files, ascending, of every group in which no copy is protected.
std::vector<std::size_t> FilesOfUnreferencedGroups(const ScanResult& result);
// Drops those groups; the shades alternate again.
void KeepOnlyProtectedGroups(ScanResult& result);

}  // namespace vz
