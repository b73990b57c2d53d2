#include "ui/CheckedFiles.h"

#include <algorithm>

#include "removal/PlannedRemoval.h"
#include "ui/FilesModel.h"

namespace vz {

std::vector<CheckedGroup> CheckedGroups(const ScanResult& result) {
    std::vector<CheckedGroup> groups;
    for (PlannedGroup& planned : PlanRemoval(result)) {
        std::vector<GroupMember> members = MembersOf(result, planned, true);
        groups.push_back({std::move(planned), std::move(members)});
    }
    return groups;
}

ActRequest RequestFor(const CheckedGroup& group, const ActRequest& request) {
    if (!group.trustsCatalogue) return request;
    ActRequest trusted = request;
    trusted.act = CopyAct::Trash;
    trusted.allowEveryCopy = true;
    return trusted;
}

ActTally TallyOutcomes(FilesModel& files, const ActRequest& request,
                       const std::vector<CheckedGroup>& groups,
                       const std::vector<std::vector<ActResult>>& outcomes) {
    ActTally tally;
    const ScanResult& result = files.Result();
    for (std::size_t g = 0; g < outcomes.size(); ++g) {
        const PlannedGroup& planned = groups[g].planned;
        int doneHere = 0;
        for (std::size_t k = 0; k < planned.going.size(); ++k) {
            const std::uint32_t file = planned.going[k];
            const int row = static_cast<int>(file);
            const ActResult& outcome = outcomes[g][k];
            if (outcome.outcome == ActOutcome::Done) {
                tally.done.push_back(row);
                // A removed file frees what the scan saw; a replaced one only when no other
                // name kept it.
                tally.freed +=
                    Replaces(request.act) ? outcome.freed : result.files[file].stamp.size;
                ++doneHere;
            }
            if (outcome.outcome == ActOutcome::Kept) {
                files.SetKeptReason(row, outcome.reason);
                ++tally.stayed;
            }
        }
        if (Replaces(request.act) && doneHere > 0) tally.sharing += doneHere + 1;
        tally.dealtWith += static_cast<int>(planned.going.size());
    }
    std::sort(tally.done.begin(), tally.done.end());
    return tally;
}

}  // namespace vz
