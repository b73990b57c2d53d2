#pragma once
// Protected folders in a result: the groups they leave nothing to remove from, and the
// hand-made marks they refuse. Which folders are protected the result itself holds.
#include <cstddef>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

bool EveryCopyProtected(const ScanResult& result, const ResultGroup& group);

// The files, ascending, of every group whose copies are all protected: such a group is not
// listed, there being nothing in it that could go.
std::vector<std::size_t> FilesOfProtectedGroups(const ScanResult& result);
void DropProtectedGroups(ScanResult& result);

// The marks a scan ends with: in each group with a protected copy, every other copy is
// checked, the protected one being the copy that stays.
void CheckBesideProtectedCopies(ScanResult& result);

// A mark set by hand. False, the file staying unchecked, when it is protected and was to be
// checked.
bool MarkFile(ScanResult& result, std::size_t file, bool checked);

}  // namespace vz
