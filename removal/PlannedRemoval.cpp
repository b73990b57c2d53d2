/*
 * Flattens a planned group into the member list removal works on, files going before files
 * staying, each with its path and its checked mark.
 */
#include "removal/PlannedRemoval.h"

namespace vz {

std::vector<GroupMember> MembersOf(const ScanResult& result, const PlannedGroup& planned,
                                   bool recorded) {
    std::vector<GroupMember> members;
    members.reserve(planned.going.size() + planned.staying.size());
    for (const auto* files : {&planned.going, &planned.staying})
        for (const std::uint32_t file : *files) {
            // Without `recorded` the stamp stays empty, so the member carries nothing from the
            // scan to compare the file with.
            GroupMember member{result.Path(file), result.files[file].checked, std::nullopt};
            if (recorded) member.recorded = result.files[file].stamp;
            members.push_back(std::move(member));
        }
    return members;
}

}  // namespace vz
