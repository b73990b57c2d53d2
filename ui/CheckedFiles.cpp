/*
 * Turns the checked files of a scan result into groups to act on, and turns the outcomes of acting
 * into totals. CheckedGroups sets aside groups whose staying copies are all in catalogues, unless
 * these are trusted; RequestFor then adapts the request for each trusted group. TallyOutcomes and
 * TrashedOnTrust read the outcomes by position, so outcomes[g] must belong to groups[g]. File
 * numbers double as row numbers throughout.
 */
#include "ui/CheckedFiles.h"

#include <algorithm>

#include "removal/PlannedRemoval.h"
#include "results/ScanResult.h"

namespace vz {

namespace {

// A catalogue copy's folder reads LABEL:/original/folder/.
std::string DriveOf(const std::string& folder) {
    // "BACKUP:/photos/" gives "BACKUP"; a folder without ":/" comes back whole.
    const std::size_t colon = folder.find(":/");
    return colon == std::string::npos ? folder : folder.substr(0, colon);
}

// The drive of a group whose only copies that stay are a catalogue's, or empty: such a copy
// was matched by SHA-256 and is not here to compare, so the group's checked files stay.
std::string OnlyCatalogueStays(const ScanResult& result, const PlannedGroup& planned) {
    // With nothing staying there is no catalogue copy to rely on, so the group counts as an
    // ordinary one.
    if (planned.staying.empty()) return {};
    for (const std::uint32_t file : planned.staying)
        if (!result.files[file].catalogue) return {};
    // When the staying copies lie in several catalogues, only the first one's drive is named.
    return DriveOf(result.FolderOf(planned.staying.front()));
}

bool HoldsCatalogueRows(const ScanResult& result) {
    for (const ResultFile& file : result.files)
        if (file.catalogue) return true;
    return false;
}

}  // namespace

// A group resting on a catalogue is always sent to the trash, whatever act was asked for, and may
// lose every copy present here, since the one that stays is elsewhere.
ActRequest RequestFor(const CheckedGroup& group, const ActRequest& request) {
    if (!group.trustsCatalogue) return request;
    ActRequest trusted = request;
    trusted.act = CopyAct::Trash;
    trusted.allowEveryCopy = true;
    return trusted;
}

// Groups left out are recorded in beside as kept, with a reason, so their files still count as
// dealt with.
std::vector<CheckedGroup> CheckedGroups(const ScanResult& result, bool trusted, ActTally& beside) {
    std::vector<CheckedGroup> groups;
    for (PlannedGroup& planned : PlanRemoval(result)) {
        const std::string drive = OnlyCatalogueStays(result, planned);
        if (drive.empty() || trusted) {
            std::vector<GroupMember> members = MembersOf(result, planned, true);
            const bool trusts = !drive.empty();
            // Members are cut to the files going, and this must happen before planned is moved
            // from below.
            if (trusts) members.resize(planned.going.size());  // the catalogue's rows go last
            groups.push_back({std::move(planned), std::move(members), trusts});
            continue;
        }
        for (const std::uint32_t file : planned.going) {
            beside.kept.emplace_back(static_cast<int>(file),
                                     "its other copy is on " + drive + ", not here to compare");
            ++beside.stayed;
            ++beside.dealtWith;
        }
    }
    return groups;
}

// Each outcomes[g] needs an entry for every file in that group's going list, in the same order.
// There may be fewer outcomes than groups; the groups after the last outcome are then left
// uncounted.
void TallyOutcomes(const ScanResult& result, const ActRequest& request,
                   const std::vector<CheckedGroup>& groups,
                   const std::vector<std::vector<ActResult>>& outcomes, ActTally& tally) {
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
            // An outcome that is neither Done nor Kept shows up only in dealtWith.
            if (outcome.outcome == ActOutcome::Kept) {
                tally.kept.emplace_back(row, outcome.reason);
                ++tally.stayed;
            }
        }
        // The extra one is the copy the replaced files now share with: two replaced files make
        // three sharing.
        if (Replaces(request.act) && doneHere > 0) tally.sharing += doneHere + 1;
        tally.dealtWith += static_cast<int>(planned.going.size());
    }
    // Rows were gathered group by group; WithLoneRows needs them ascending for its binary search.
    std::sort(tally.done.begin(), tally.done.end());
}

// Sums up the groups CheckedGroups would set aside without trust: each drive once, in the order
// met, with the number and total size of their checked files.
BesideCatalogues FindBesideCatalogues(const ScanResult& result) {
    BesideCatalogues found;
    if (!HoldsCatalogueRows(result)) return found;  // the plan is not made for nothing
    for (const PlannedGroup& planned : PlanRemoval(result)) {
        const std::string drive = OnlyCatalogueStays(result, planned);
        if (drive.empty()) continue;
        if (std::find(found.drives.begin(), found.drives.end(), drive) == found.drives.end())
            found.drives.push_back(drive);
        for (const std::uint32_t file : planned.going) {
            ++found.files;
            found.bytes += result.files[file].stamp.size;
        }
    }
    return found;
}

int TrashedOnTrust(const std::vector<CheckedGroup>& groups,
                   const std::vector<std::vector<ActResult>>& outcomes) {
    int trashed = 0;
    for (std::size_t g = 0; g < outcomes.size(); ++g) {
        if (!groups[g].trustsCatalogue) continue;
        for (const ActResult& outcome : outcomes[g])
            trashed += outcome.outcome == ActOutcome::Done ? 1 : 0;
    }
    return trashed;
}

// Adds to the removed rows the last row left in a group, as it no longer has a duplicate. With
// rows 4 to 6 in a group and 4 and 5 removed, row 6 is added unless it is checked. The removed
// list must be sorted.
std::vector<int> WithLoneRows(const ScanResult& result, const std::vector<int>& removed) {
    std::vector<int> rows = removed;
    for (const ResultGroup& group : result.groups) {
        int leftCount = 0, left = -1;
        // The group's end is exclusive, and left is meaningful only when leftCount is exactly one.
        for (int row = static_cast<int>(group.begin); row < static_cast<int>(group.end); ++row)
            if (!std::binary_search(removed.begin(), removed.end(), row)) {
                ++leftCount;
                left = row;
            }
        if (leftCount == 1 && !result.files[static_cast<std::size_t>(left)].checked)
            rows.push_back(left);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace vz
