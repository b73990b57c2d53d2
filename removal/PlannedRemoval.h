#pragma once
// A planned group as removal takes it.
#include <cstdint>
#include <vector>

#include "removal/CopyAct.h"
#include "results/RemovalPlan.h"
#include "results/ScanResult.h"

namespace vz {

// The group's files as removal takes them: the ones going, then the ones staying. With
// `recorded`, each must still be the file the scan recorded.
std::vector<GroupMember> MembersOf(const ScanResult& result, const PlannedGroup& planned,
                                   bool recorded);

}  // namespace vz
