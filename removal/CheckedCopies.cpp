#include "removal/CheckedCopies.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "removal/CleanupJournal.h"
#include "removal/EmptyFolders.h"
#include "removal/VerifiedLink.h"
#include "removal/VerifiedRemoval.h"

namespace vz {

namespace {

std::vector<ActResult> ActUnjournaled(const std::vector<GroupMember>& group,
                                      const ActRequest& request, RemovalOps& removing,
                                      LinkOps& linking) {
    if (Replaces(request.act)) return LinkCheckedCopies(group, request, linking);
    return RemoveCheckedCopies(group, request, removing);
}

std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The copy the checked files are compared with, and the digest the journal keeps of it.
struct KeptCopy {
    std::string path;
    struct stat st = {};
    ContentHash digest;
    std::string problem;
};

KeptCopy DigestKeptCopy(const std::vector<GroupMember>& group, std::uint64_t seed) {
    KeptCopy kept;
    const auto first =
        std::find_if(group.begin(), group.end(), [](const GroupMember& m) { return !m.checked; });
    if (first == group.end()) return kept;
    kept.path = first->path;
    UniqueFd fd(::open(kept.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    std::int64_t size = 0;
    if (!fd.IsOpen() || ::fstat(fd.Get(), &kept.st) != 0 ||
        !DigestOfOpenFile(fd.Get(), seed, kept.digest, size) || size != kept.st.st_size)
        kept.problem = "the unchecked copy " + kept.path + " cannot be read for the journal";
    return kept;
}

bool Describe(const GroupMember& member, CopyAct act, const KeptCopy& kept, JournalEntry& e) {
    struct stat st;
    if (::lstat(member.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    e.act = act;
    e.path = member.path;
    e.device = st.st_dev;
    e.inode = st.st_ino;
    e.keptPath = kept.path;
    e.keptDevice = kept.st.st_dev;
    e.keptInode = kept.st.st_ino;
    e.size = st.st_size;
    e.digest = kept.digest;
    e.owner = st.st_uid;
    e.group = st.st_gid;
    e.mode = st.st_mode & 07777;
    e.accessed = st.st_atim;
    e.modified = st.st_mtim;
    return true;
}

// Only the files written to the journal are acted on: the others are kept, with the reason.
std::vector<ActResult> ActJournaled(const std::vector<GroupMember>& group,
                                    const ActRequest& request, RemovalOps& removing,
                                    LinkOps& linking) {
    CleanupJournal& journal = *request.journal;
    std::vector<ActResult> results(group.size());
    const KeptCopy kept = DigestKeptCopy(group, journal.Seed());
    std::vector<JournalEntry> entries;
    std::vector<std::size_t> entryOf(group.size(), SIZE_MAX);
    std::vector<std::string> folders;
    if (!kept.path.empty()) folders.push_back(ParentPath(kept.path));
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (!group[k].checked) continue;
        JournalEntry entry;
        if (!kept.problem.empty() || !Describe(group[k], request.act, kept, entry)) {
            results[k] = {ActOutcome::Kept, kept.problem.empty()
                                                ? "it is not a regular file any more"
                                                : kept.problem};
            continue;
        }
        entryOf[k] = entries.size();
        entries.push_back(entry);
        if (std::find(folders.begin(), folders.end(), ParentPath(entry.path)) == folders.end())
            folders.push_back(ParentPath(entry.path));
    }
    if (entries.empty()) return results;
    if (!journal.Intend(entries, folders)) {
        for (std::size_t k = 0; k < group.size(); ++k)
            if (entryOf[k] != SIZE_MAX)
                results[k] = {ActOutcome::Kept, "the journal " + journal.Path() +
                                                    " cannot be written: " + std::strerror(errno)};
        return results;
    }
    std::vector<GroupMember> members;
    std::vector<std::size_t> placeOf;
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (group[k].checked && entryOf[k] == SIZE_MAX) continue;
        members.push_back(group[k]);
        placeOf.push_back(k);
    }
    const std::vector<ActResult> done = ActUnjournaled(members, request, removing, linking);
    std::vector<JournalEntry> completed;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const std::size_t k = placeOf[m];
        results[k] = done[m];
        if (done[m].outcome != ActOutcome::Done || entryOf[k] == SIZE_MAX) continue;
        JournalEntry entry = entries[entryOf[k]];
        entry.trashEntry = done[m].trashEntry;
        completed.push_back(entry);
    }
    journal.Completed(completed);
    return results;
}

// A link leaves every path, so only a removal or a move to the trash can empty a folder.
bool MayEmptyFolders(const ActRequest& request) {
    return request.pruneEmptyFolders &&
           (request.act == CopyAct::Remove || request.act == CopyAct::Trash);
}

std::vector<std::string> PathsOf(const std::vector<GroupMember>& group, bool checkedOnly) {
    std::vector<std::string> paths;
    for (const GroupMember& member : group)
        if (member.checked || !checkedOnly) paths.push_back(member.path);
    return paths;
}

void PruneEmptied(const std::vector<GroupMember>& group, const std::vector<ActResult>& results,
                  const ActRequest& request, FolderPruning& pruning) {
    std::vector<std::string> every, removed;
    for (std::size_t k = 0; k < group.size(); ++k) {
        every.push_back(group[k].path);
        const ActOutcome outcome = results[k].outcome;
        if (outcome == ActOutcome::Done || outcome == ActOutcome::WouldDo)
            removed.push_back(group[k].path);
    }
    if (removed.empty()) return;
    pruning.journal = request.journal;
    pruning.dryRun = request.dryRun;
    for (std::string& folder : PruneEmptyFolders(removed, SharedFolder(every), pruning))
        pruning.pruned.push_back(std::move(folder));
}

}  // namespace

std::vector<ActResult> ActOnCheckedCopies(const std::vector<GroupMember>& group,
                                          const ActRequest& request, RemovalOps& removing,
                                          LinkOps& linking) {
    FolderPruning ownPruning;
    FolderPruning& pruning = request.pruning != nullptr ? *request.pruning : ownPruning;
    if (MayEmptyFolders(request)) {
        pruning.protectedFolders = removing.ProtectedFolders();
        pruning.listedFolders = request.listedFolders;
        NoteFolderTimes(PathsOf(group, true), SharedFolder(PathsOf(group, false)), pruning);
    }
    const std::vector<ActResult> results = request.journal == nullptr || request.dryRun
                                               ? ActUnjournaled(group, request, removing, linking)
                                               : ActJournaled(group, request, removing, linking);
    if (MayEmptyFolders(request)) PruneEmptied(group, results, request, pruning);
    return results;
}

}  // namespace vz
