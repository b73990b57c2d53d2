#pragma once
// The marks the result list's commands set on every group at once; a protected file is never
// checked.
#include "results/ScanResult.h"

namespace vz {

void CheckAll(ScanResult& result);
void UncheckAll(ScanResult& result);
// The first file of each group stays unchecked, the others are checked.
void SmartSelect(ScanResult& result);

}  // namespace vz
