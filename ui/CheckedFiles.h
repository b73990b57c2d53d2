#pragma once
// Acting on the checked files of the list, whichever the act: the window's one path to
// removal, the trash, hard links and clones. The groups are taken from the list on the window
// thread, acted on by the removal's thread, and their outcomes told back to the list.
#include <cstdint>
#include <vector>

#include "removal/CopyAct.h"
#include "results/RemovalPlan.h"

namespace vz {

class FilesModel;
class ScanResult;

struct ActTally {
    std::vector<int> done;   // rows whose file went or now shares its copy, ascending
    std::int64_t freed = 0;  // bytes
    int sharing = 0;         // of a replacement: paths that now share content, copies included
    int stayed = 0;
    int dealtWith = 0;  // checked files acted on or kept; the rest were left by Cancel
};

// One group as the removal's thread sees it: a copy, so the list may go on meanwhile.
struct CheckedGroup {
    PlannedGroup planned;
    std::vector<GroupMember> members;  // the going first, then the staying
    // Its only copies that stay are a catalogue's, on a drive not here, and the user trusts
    // the match by SHA-256: its members are the going alone, and they go to the trash.
    bool trustsCatalogue = false;
};

// The request a group is acted on with: a group that trusts a catalogue has no copy here to
// compare and is never deleted for good.
ActRequest RequestFor(const CheckedGroup& group, const ActRequest& request);

// The members come unchecked last in the list's order, so each group shares its first
// unchecked copy as it would in the list.
std::vector<CheckedGroup> CheckedGroups(const ScanResult& result);

// Each checked file is acted on only while it is the file the scan read and, unless the
// request allows every copy of a group, while an unchecked copy still holds the same bytes.
// One that stays keeps its row, still checked, and says why. `outcomes` holds one list per
// group dealt with, in the order of `groups`.
ActTally TallyOutcomes(FilesModel& files, const ActRequest& request,
                       const std::vector<CheckedGroup>& groups,
                       const std::vector<std::vector<ActResult>>& outcomes);

}  // namespace vz
