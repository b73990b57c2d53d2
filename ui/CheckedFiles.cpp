#include "ui/CheckedFiles.h"

#include <algorithm>

#include "removal/CheckedCopies.h"
#include "removal/PlannedRemoval.h"
#include "results/RemovalPlan.h"
#include "ui/FilesModel.h"
#include "ui/RemovalProgress.h"

namespace vz {

ActTally ActOnCheckedFiles(FilesModel& files, const ActRequest& request, RemovalOps& removing,
                           LinkOps& linking, RemovalProgress& progress) {
    ActTally tally;
    const ScanResult& result = files.Result();
    for (const PlannedGroup& planned : PlanRemoval(result)) {
        if (progress.Cancelled()) break;
        const std::vector<ActResult> outcomes =
            ActOnCheckedCopies(MembersOf(result, planned, true), request, removing, linking);
        int doneHere = 0;
        for (std::size_t k = 0; k < planned.going.size(); ++k) {
            const std::uint32_t file = planned.going[k];
            const int row = static_cast<int>(file);
            if (outcomes[k].outcome == ActOutcome::Done) {
                tally.done.push_back(row);
                // A removed file frees what the scan saw; a replaced one only when no other
                // name kept it.
                tally.freed +=
                    Replaces(request.act) ? outcomes[k].freed : result.files[file].stamp.size;
                ++doneHere;
            }
            if (outcomes[k].outcome == ActOutcome::Kept) {
                files.SetKeptReason(row, outcomes[k].reason);
                ++tally.stayed;
            }
        }
        if (Replaces(request.act) && doneHere > 0) tally.sharing += doneHere + 1;
        progress.Advance(static_cast<int>(planned.going.size()));
    }
    std::sort(tally.done.begin(), tally.done.end());
    return tally;
}

}  // namespace vz
