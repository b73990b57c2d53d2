/*
 * Carries an edited folder list through fixed steps: read it, refuse what a look at the paths
 * already rules out, walk the other folders afresh, plan, hold the plan against the list, act,
 * print. A refusal is a sentence attached to a checked folder, and a later step does not overwrite
 * one already set. Outside a dry run the journal is opened before the first folder is acted on,
 * and a failure to open it ends the run.
 */
#include "cli/FolderRemover.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "cache/ChecksumCache.h"
#include "cli/FolderLines.h"
#include "cli/OutcomeLines.h"
#include "removal/CleanupJournal.h"
#include "removal/EmptyFolders.h"
#include "removal/FolderRemoval.h"
#include "results/FolderProtection.h"
#include "results/RowFormat.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"

namespace vz {

namespace {

constexpr int ExitSomeKept = 1;
constexpr int ExitBadInput = 2;

// Passes on only what the walk could not read, and on standard error, so that standard output
// holds nothing but outcome lines.
class QuietWalk : public NoProgress {
public:
    void Skipped(const std::string& path, int error) override {
        std::fprintf(stderr, "vevizodav-remove: cannot read '%s': %s\n",
                     EscapeListField(path).c_str(), SkipReasonText(error).c_str());
    }
};

// Expects a folder ending with '/', as ParseFolderLine makes sure: "/a/b/" becomes "/a/b", and the
// root "/" stays as it is.
std::string WithoutSlash(const std::string& folder) {
    return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

// Empty when `folder` is still a folder reached without a link at its end.
std::string FolderProblem(const std::string& folder) {
    struct stat st;
    // The slash has to go first: with one at the end of the path, lstat would follow a symbolic
    // link and show the folder behind it, not the link.
    if (::lstat(WithoutSlash(folder).c_str(), &st) != 0)
        return errno == ENOENT ? "it is gone" : "it cannot be looked at";
    if (S_ISLNK(st.st_mode)) return "a symbolic link stands in its place now";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder any more";
    return "";
}

// The folders to walk again: every folder of a group with a checked one, none inside another.
std::vector<std::string> FoldersToWalk(const std::vector<FolderGroup>& groups,
                                       const std::map<std::string, std::string>& refused) {
    std::vector<std::string> folders;
    for (const FolderGroup& group : groups) {
        bool any = false;
        // Starts at 1 because member 0 is the kept folder. A group with no checked folder left
        // that may still go is not walked at all.
        for (std::size_t m = 1; m < group.members.size(); ++m)
            any = any || (group.members[m].checked && refused.count(group.members[m].path) == 0);
        if (!any) continue;
        // The unchecked folders of the group are walked too, the kept one among them; only refused
        // paths are left out.
        for (const FolderMember& member : group.members)
            if (refused.count(member.path) == 0) folders.push_back(member.path);
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<std::string> roots;
    // In sorted order whatever lies in a folder follows it directly, so a look at the last root is
    // enough: "/a/", "/a/b/", "/ab/" gives the roots "/a/" and "/ab/". The slash at the end keeps
    // "/ab/" from passing as a part of "/a/", which is why the slashes are cut off only after this
    // loop.
    for (const std::string& folder : folders)
        if (roots.empty() || folder.compare(0, roots.back().size(), roots.back()) != 0)
            roots.push_back(folder);
    for (std::string& root : roots) root = WithoutSlash(root);
    return roots;
}

// What stands in the way of each checked folder before anything is walked, by its path.
std::map<std::string, std::string> RefuseBeforeWalking(const std::vector<FolderGroup>& groups,
                                                       FolderProtection& protection) {
    std::map<std::string, std::string> refused;
    for (const FolderGroup& group : groups) {
        // Relies on ReadFolderLines having put the kept folder first, and on no group being empty.
        const std::string& kept = group.members.front().path;
        const std::string keptProblem = FolderProblem(kept);
        // The kept folder's own path goes in as well, so that FoldersToWalk leaves it out. emplace
        // keeps the first reason when a path comes up again.
        if (!keptProblem.empty()) refused.emplace(kept, keptProblem);
        for (std::size_t m = 1; m < group.members.size(); ++m) {
            const FolderMember& member = group.members[m];
            if (!member.checked) continue;
            std::string problem = FolderProblem(member.path);
            // With the kept folder gone or replaced there is nothing to compare with, so each
            // checked folder of the group is refused for it.
            if (problem.empty() && !keptProblem.empty())
                problem = "the folder that stays, " + kept + ": " + keptProblem;
            if (problem.empty() && protection.Covers(member.path))
                problem = "it is in a protected folder";
            if (!problem.empty()) refused.emplace(member.path, problem);
        }
    }
    return refused;
}

void Rescan(const std::vector<std::string>& roots, const std::vector<FolderIdentity>& guarded,
            ScanResult& result, FolderCensus& census) {
    ScanSettings everything;  // nothing left out: the list says what was there
    everything.SubDir = true;
    everything.HiddenFolders = true;
    result.Protect(guarded);
    CandidateLists lists;
    lists.census = &census;
    QuietWalk quiet;
    // Declared before the pipeline that is given its address, so it is destroyed after it.
    ChecksumCache cache(DefaultCacheFolder());
    ScanPipeline pipeline(everything, quiet, quiet);
    pipeline.UseCache(&cache);
    pipeline.GiveBackRecords();
    pipeline.Run(roots, lists, result);
}

// What the list said of each checked folder against what the walk found now. A file whose
// content changed has no copy now and stays by itself; one added or taken away since the
// scan, or a link put in, means the folder is no longer the one the user chose.
void RefuseChanged(const std::vector<FolderGroup>& groups, std::vector<CheckedFolder>& plan) {
    // Counts the checked folders only. The plan must hold one entry for each of them in the list's
    // order, as no path is compared here: members kept, checked, unchecked, checked use plan[0]
    // and plan[1].
    std::size_t k = 0;
    for (const FolderGroup& group : groups)
        for (std::size_t m = 1; m < group.members.size(); ++m) {
            const FolderMember& listed = group.members[m];
            if (!listed.checked) continue;
            CheckedFolder& now = plan[k++];
            // k has already moved on, so a folder refused earlier does not shift the entries of
            // those after it.
            if (!now.refusal.empty()) continue;
            if (now.walkedFiles != listed.files)
                now.refusal = "it holds " + std::to_string(now.walkedFiles) +
                              " files now, the list says " + std::to_string(listed.files);
            else if (!now.whole)
                now.refusal = "it holds something that is neither a file nor a folder now";
        }
}

bool Report(const std::vector<CheckedFolder>& plan, const std::vector<FolderOutcome>& outcomes,
            const ActRequest& request) {
    bool allWent = true;
    // plan and outcomes run side by side: entry k of both is the same checked folder.
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const FolderOutcome& outcome = outcomes[k];
        for (const auto& [path, result] : outcome.files) {
            const bool kept = result.outcome == ActOutcome::Kept;
            PrintOutcome(Verb(request.act, result.outcome), path, kept ? &result.reason : nullptr);
            allWent = allWent && !kept;
        }
        const std::string noCopy = "no copy of it under " + plan[k].kept + " was proven";
        for (const std::string& path : outcome.unproven) PrintOutcome("kept", path, &noCopy);
        for (const std::string& folder : outcome.pruned)
            PrintOutcome(request.dryRun ? "would remove folder" : "removed folder", folder,
                         nullptr);
        if (outcome.gone || (Replaces(request.act) && plan[k].refusal.empty())) continue;
        PrintOutcome("kept folder", plan[k].path, &outcome.reason);
        allWent = false;
    }
    return allWent;
}

}  // namespace

// The request is taken by value because pointers to the journal and the pruning record, both
// locals, are put into it; the caller's own request does not get them.
int RemoveCheckedFolders(std::FILE* in, const std::string& listName, ActRequest request,
                         const std::vector<FolderIdentity>& protectedFolders) {
    std::vector<FolderGroup> groups;
    std::string error;
    // The whole list is read before anything else is done, so a wrong last line stops the run as
    // surely as a wrong first one.
    if (!ReadFolderLines(in, groups, error)) {
        std::fprintf(stderr, "vevizodav-remove: %s: %s; nothing removed\n",
                     EscapeListField(listName).c_str(), EscapeListField(error).c_str());
        return ExitBadInput;
    }
    FolderProtection protection;
    protection.Protect(protectedFolders);
    const std::map<std::string, std::string> refused = RefuseBeforeWalking(groups, protection);
    ScanResult result;
    FolderCensus census;
    const std::vector<std::string> roots = FoldersToWalk(groups, refused);
    // With no root left the result and census stay empty; the plan is made from them all the same,
    // so that each refused folder still gets its line.
    if (!roots.empty()) Rescan(roots, protectedFolders, result, census);
    std::vector<CheckedFolder> plan = PlanFolderRemoval(result, census, groups, true);
    // Folders refused before the walk were left out of it, so the reason noted then is put in
    // here, where the planner gave none of its own.
    for (CheckedFolder& folder : plan)
        if (const auto why = refused.find(folder.path);
            why != refused.end() && folder.refusal.empty())
            folder.refusal = why->second;
    // Comes after the earlier reasons are in, because it fills only refusals that are still empty.
    RefuseChanged(groups, plan);
    CleanupJournal journal;
    if (!request.dryRun) {
        if (journal.Open(JournalFolder(), ActWord(request.act)) != 0) {
            std::fprintf(stderr, "vevizodav-remove: %s; nothing removed\n",
                         EscapeListField(journal.Error()).c_str());
            return ExitBadInput;
        }
        // A dry run leaves the pointer as it came in and opens no journal.
        request.journal = &journal;
    }
    LinkOps ops;
    // The object that makes the file-system calls is told of the protected folders too;
    // RefuseBeforeWalking looked at each folder's path once, at an earlier moment.
    ops.Protect(protectedFolders);
    FolderPruning pruning;
    request.pruning = &pruning;
    const std::vector<FolderOutcome> outcomes = ActOnCheckedFolders(plan, request, ops, ops);
    const bool allWent = Report(plan, outcomes, request);
    journal.DiscardWhenEmpty();
    // Outcome lines that could not be written give status 1, even when every folder went.
    if (std::fflush(stdout) != 0) return ExitSomeKept;
    return allWent ? 0 : ExitSomeKept;
}

}  // namespace vz
