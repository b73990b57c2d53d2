#pragma once
// The marks the result list's commands set on every group at once; a protected file is never
// checked.
#include <cstddef>
#include <functional>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

void CheckAll(ScanResult& result);
void UncheckAll(ScanResult& result);
// The first file of each group stays unchecked, the others are checked.
void SmartSelect(ScanResult& result);

// Runs `marks`, then gives every group that `shown` (by group) leaves out the marks it had: a
// command reaches only the groups in sight. An empty `shown` leaves out none.
void MarkShownGroups(ScanResult& result, const std::vector<bool>& shown,
                     const std::function<void(ScanResult&)>& marks);

enum class MarkChange { Check, Uncheck, Invert };
// The marks of `files` alone; a protected file stays unchecked.
void MarkFiles(ScanResult& result, const std::vector<std::size_t>& files, MarkChange change);

}  // namespace vz
