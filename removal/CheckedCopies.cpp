#include "removal/CheckedCopies.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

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
        !DigestOfOpenFile(fd.Get(), seed, kept.digest, size, kept.st.st_size) ||
        size != kept.st.st_size)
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

// Runs `work` for each index below `count` on up to `threads` threads, the caller's one of
// them, each taking the next index not yet taken.
void ForEachSideBySide(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < count; ++t) helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers) helper.join();
}

// The groups of a batch are removed side by side, each on one thread: the reads, the set-aside
// moves and the unlinks of one overlap the others'. Every move to the trash lands in the one
// trash folder, whose lock more threads only wait on, the longer the fuller it is (500,000
// files: the last tenth at 0.49x the first's pace with four threads, 0.83x with two).
unsigned ActingThreads(CopyAct act) {
    const unsigned most = act == CopyAct::Trash ? 2u : 4u;
    return std::max(1u, std::min(most, std::thread::hardware_concurrency()));
}

// One comparison at a time is reported: another thread's, started meanwhile, goes untold.
class OneAtATime : public VerifyProgress {
public:
    explicit OneAtATime(VerifyProgress* told) : told_(told) {}
    void Started(const std::string& checked, const std::string& kept, std::int64_t size) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (telling_ != std::thread::id()) return;
        telling_ = std::this_thread::get_id();
        told_->Started(checked, kept, size);
    }
    void Advanced(std::int64_t done) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (telling_ == std::this_thread::get_id()) told_->Advanced(done);
    }
    void Ended() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (telling_ != std::this_thread::get_id()) return;
        told_->Ended();
        telling_ = std::thread::id();
    }
    bool KeepGoing() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return told_->KeepGoing();
    }

private:
    VerifyProgress* told_;
    std::mutex mutex_;
    std::thread::id telling_;
};

// A group made ready for the act: its checked files written to the journal as intents (not
// yet synced), and the members the act is to take. Only the files written to the journal are
// acted on: the others are kept, with the reason.
struct JournaledGroup {
    std::vector<ActResult> results;
    std::vector<JournalEntry> entries;
    std::vector<std::size_t> entryOf;  // each member's entry, or SIZE_MAX
    std::vector<GroupMember> members;  // what the act takes
    std::vector<std::size_t> placeOf;  // each of those members' place in the group
};

void KeepAll(JournaledGroup& g, const std::string& reason) {
    for (std::size_t k = 0; k < g.entryOf.size(); ++k)
        if (g.entryOf[k] != SIZE_MAX) g.results[k] = {ActOutcome::Kept, reason};
    g.members.clear();
}

// What the journal is to say of a group: the kept copy read for its digest, each checked file
// looked at. Only reads, so groups are made ready side by side.
struct PreparedGroup {
    JournaledGroup g;
    std::vector<std::string> folders;
};

PreparedGroup PrepareGroup(const std::vector<GroupMember>& group, CopyAct act, std::uint64_t seed) {
    PreparedGroup prepared;
    JournaledGroup& g = prepared.g;
    std::vector<std::string>& folders = prepared.folders;
    g.results.resize(group.size());
    g.entryOf.assign(group.size(), SIZE_MAX);
    const KeptCopy kept = DigestKeptCopy(group, seed);
    if (!kept.path.empty()) folders.push_back(ParentPath(kept.path));
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (!group[k].checked) continue;
        JournalEntry entry;
        if (!kept.problem.empty() || !Describe(group[k], act, kept, entry)) {
            g.results[k] = {ActOutcome::Kept, kept.problem.empty()
                                                  ? "it is not a regular file any more"
                                                  : kept.problem};
            continue;
        }
        g.entryOf[k] = g.entries.size();
        g.entries.push_back(entry);
        if (std::find(folders.begin(), folders.end(), ParentPath(entry.path)) == folders.end())
            folders.push_back(ParentPath(entry.path));
    }
    if (g.entries.empty()) return prepared;
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (group[k].checked && g.entryOf[k] == SIZE_MAX) continue;
        g.members.push_back(group[k]);
        g.placeOf.push_back(k);
    }
    return prepared;
}

std::string JournalFailure(const CleanupJournal& journal) {
    return "the journal " + journal.Path() + " cannot be written: " + std::strerror(errno);
}

// The intents of every group written, then synced once: nothing is touched before that.
std::vector<JournaledGroup> IntendGroups(const std::vector<std::vector<GroupMember>>& groups,
                                         CopyAct act, CleanupJournal& journal, unsigned threads) {
    std::vector<PreparedGroup> prepared(groups.size());
    const std::uint64_t seed = journal.Seed();
    ForEachSideBySide(groups.size(), threads,
                      [&](std::size_t i) { prepared[i] = PrepareGroup(groups[i], act, seed); });
    std::vector<JournaledGroup> intended;
    for (PreparedGroup& p : prepared) {
        if (!p.g.entries.empty() && !journal.Intend(p.g.entries, p.folders, false))
            KeepAll(p.g, JournalFailure(journal));
        intended.push_back(std::move(p.g));
    }
    if (!journal.Sync())
        for (JournaledGroup& g : intended) KeepAll(g, JournalFailure(journal));
    return intended;
}

void NoteCompleted(const JournaledGroup& g, std::vector<JournalEntry>& completed) {
    for (std::size_t k = 0; k < g.results.size(); ++k) {
        if (g.results[k].outcome != ActOutcome::Done || g.entryOf[k] == SIZE_MAX) continue;
        JournalEntry entry = g.entries[g.entryOf[k]];
        entry.trashEntry = g.results[k].trashEntry;
        completed.push_back(entry);
    }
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

std::vector<std::vector<ActResult>> ActOnGroups(const std::vector<std::vector<GroupMember>>& groups,
                                                const ActRequest& given, RemovalOps& removing,
                                                LinkOps& linking) {
    FolderPruning ownPruning;
    FolderPruning& pruning = given.pruning != nullptr ? *given.pruning : ownPruning;
    ActRequest request = given;
    // A replacement and a pruning take their groups one by one.
    const unsigned threads =
        groups.size() > 1 && !Replaces(request.act) && !MayEmptyFolders(request)
            ? ActingThreads(request.act)
            : 1;
    OneAtATime progress(given.progress);
    if (threads > 1 && given.progress != nullptr) request.progress = &progress;
    const bool journaled = request.journal != nullptr && !request.dryRun;
    std::vector<JournaledGroup> intended;
    if (journaled) intended = IntendGroups(groups, request.act, *request.journal, threads);
    if (MayEmptyFolders(request)) {
        pruning.protectedFolders = removing.ProtectedFolders();
        pruning.listedFolders = request.listedFolders;
        for (const std::vector<GroupMember>& group : groups)
            NoteFolderTimes(PathsOf(group, true), SharedFolder(PathsOf(group, false)), pruning);
    }
    std::vector<std::vector<ActResult>> results(groups.size());
    ForEachSideBySide(groups.size(), threads, [&](std::size_t i) {
        if (!journaled) {
            results[i] = ActUnjournaled(groups[i], request, removing, linking);
            return;
        }
        JournaledGroup& g = intended[i];
        if (g.members.empty()) return;
        const std::vector<ActResult> done = ActUnjournaled(g.members, request, removing, linking);
        for (std::size_t m = 0; m < g.members.size(); ++m) g.results[g.placeOf[m]] = done[m];
    });
    std::vector<JournalEntry> completed;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (journaled) {
            NoteCompleted(intended[i], completed);
            results[i] = std::move(intended[i].results);
        }
        if (MayEmptyFolders(request)) PruneEmptied(groups[i], results[i], request, pruning);
    }
    if (journaled) request.journal->Completed(completed, false);
    return results;
}

std::vector<ActResult> ActOnCheckedCopies(const std::vector<GroupMember>& group,
                                          const ActRequest& request, RemovalOps& removing,
                                          LinkOps& linking) {
    return ActOnGroups({group}, request, removing, linking).front();
}

}  // namespace vz
