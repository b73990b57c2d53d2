#pragma once
// Carries out a removal plan: each planned group through RemoveCheckedCopies, the groups in
// the plan's order.
#include <cstdint>
#include <functional>
#include <vector>

#include "removal/VerifiedRemoval.h"
#include "results/RemovalPlan.h"
#include "results/ScanResult.h"

namespace vz {

// The group's files as removal takes them: the ones going, then the ones staying. With
// `recorded`, each must still be the file the scan recorded.
std::vector<GroupMember> MembersOf(const ScanResult& result, const PlannedGroup& planned,
                                   bool recorded);

// `done` hears of each checked file (by its index in `result`) as its group is finished.
using RemovalDone = std::function<void(std::uint32_t file, const MemberResult& outcome)>;
void RemovePlanned(const ScanResult& result, const std::vector<PlannedGroup>& plan,
                   const RemovalRequest& request, bool recorded, RemovalOps& ops,
                   const RemovalDone& done);

}  // namespace vz
