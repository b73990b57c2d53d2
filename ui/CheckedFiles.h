#pragma once
// Acting on the checked files of the list, whichever the act: the window's one path to
// removal, the trash, hard links and reflinks. The removal's thread takes the groups from the
// list, acts on them and tallies their outcomes, the list staying as it is meanwhile; the
// window then shows the tally and drops the rows.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "removal/CopyAct.h"
#include "results/RemovalPlan.h"

namespace vz {

class ScanResult;

struct ActTally {
    std::vector<int> done;   // rows whose file went or now shares its copy, ascending
    std::int64_t freed = 0;  // bytes
    int sharing = 0;         // of a replacement: paths that now share content, copies included
    int stayed = 0;
    int dealtWith = 0;  // checked files acted on or kept; the rest were left by Cancel
    std::vector<std::pair<int, std::string>> kept;  // rows that stayed, with the reason
    std::vector<int> leaving;  // `done` with the copies they left alone, ascending
};

// One group as the removal's thread acts on it.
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
// unchecked copy as it would in the list. A group whose only copies that stay are a
// catalogue's, on a drive that may not be here, trusts the catalogue when `trusted`, else it
// is left out: its checked files go to `beside.kept` with the reason.
std::vector<CheckedGroup> CheckedGroups(const ScanResult& result, bool trusted, ActTally& beside);

// The drives of the catalogues that would have to be trusted, and their checked files.
struct BesideCatalogues {
    std::vector<std::string> drives;
    std::int64_t files = 0, bytes = 0;
};
BesideCatalogues FindBesideCatalogues(const ScanResult& result);

// Of a deletion: the files that went to the trash instead, on a catalogue's word.
int TrashedOnTrust(const std::vector<CheckedGroup>& groups,
                   const std::vector<std::vector<ActResult>>& outcomes);

// Each checked file is acted on only while it is the file the scan read and, unless the
// request allows every copy of a group, while an unchecked copy still holds the same bytes.
// One that stays keeps its row, still checked, and says why. `outcomes` holds one list per
// group dealt with, in the order of `groups`; `tally` holds what CheckedGroups kept.
void TallyOutcomes(const ScanResult& result, const ActRequest& request,
                   const std::vector<CheckedGroup>& groups,
                   const std::vector<std::vector<ActResult>>& outcomes, ActTally& tally);

// A group down to one unchecked row lists no duplicate any more: that row leaves the list, its
// file stays. A checked row that stayed is kept in sight for its tool tip.
std::vector<int> WithLoneRows(const ScanResult& result, const std::vector<int>& removed);

}  // namespace vz
