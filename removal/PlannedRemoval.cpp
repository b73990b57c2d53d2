#include "removal/PlannedRemoval.h"

namespace vz {

std::vector<GroupMember> MembersOf(const ScanResult& result, const PlannedGroup& planned,
                                   bool recorded) {
    std::vector<GroupMember> members;
    members.reserve(planned.going.size() + planned.staying.size());
    for (const auto* files : {&planned.going, &planned.staying})
        for (const std::uint32_t file : *files) {
            GroupMember member{result.Path(file), result.files[file].checked, std::nullopt};
            if (recorded) member.recorded = result.files[file].stamp;
            members.push_back(std::move(member));
        }
    return members;
}

void RemovePlanned(const ScanResult& result, const std::vector<PlannedGroup>& plan,
                   const RemovalRequest& request, bool recorded, RemovalOps& ops,
                   const RemovalDone& done) {
    for (const PlannedGroup& planned : plan) {
        const std::vector<MemberResult> outcomes =
            RemoveCheckedCopies(MembersOf(result, planned, recorded), request, ops);
        for (std::size_t k = 0; k < planned.going.size(); ++k) done(planned.going[k], outcomes[k]);
    }
}

}  // namespace vz
