/*
 * Carries a removal from request to tally. A start method stores the request in run_ and Begin
 * launches the thread, where Work acts on the groups or folders, tallies the outcomes and posts
 * Finish back to the window's thread. run_ has no lock: it belongs to the worker from Begin until
 * Finish has joined, so TakeRun must wait for Finished. The stop flag and the progress count are
 * shared during the run and go through mutex_.
 */
#include "ui/RemovalController.h"

#include <QMetaObject>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "removal/CheckedCopies.h"
#include "removal/EmptyFolders.h"
#include "results/ScanResult.h"

namespace vz {

RemovalController::RemovalController(QObject* parent) : QObject(parent) {}

// Joining is a must: destroying a std::thread that is still joinable ends the program. A Finish or
// Refresh still queued is dropped by Qt along with this object.
RemovalController::~RemovalController() {
    Cancel();
    if (worker_.joinable()) worker_.join();
}

void RemovalController::Start(const ScanResult& result, const ActRequest& request, bool trusted,
                              RemovalOps& removing, LinkOps& linking) {
    // Running stays true until Finish has joined, even when Work has already returned, so result_
    // and run_ are never replaced under a live worker.
    if (Running()) throw std::logic_error("A removal is already running");
    result_ = &result;
    trusted_ = trusted;
    run_ = RemovalRun{};
    run_.request = request;
    Begin(removing, linking);
}

void RemovalController::StartFolders(const ScanResult& result, std::vector<CheckedFolder> folders,
                                     const ActRequest& request, RemovalOps& removing,
                                     LinkOps& linking) {
    if (Running()) throw std::logic_error("A removal is already running");
    result_ = &result;
    trusted_ = false;
    run_ = RemovalRun{};
    run_.request = request;
    run_.folders = std::move(folders);
    Begin(removing, linking);
}

void RemovalController::Begin(RemovalOps& removing, LinkOps& linking) {
    // Reset before the thread exists, hence without the lock.
    stopped_ = false;
    dealtWith_ = 0;
    refreshPosted_ = false;
    worker_ = std::thread([this, &removing, &linking] { Work(removing, linking); });
}

void RemovalController::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
}

bool RemovalController::Stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

// Leaves an empty run behind, so a second call gets nothing.
RemovalRun RemovalController::TakeRun() {
    return std::exchange(run_, RemovalRun{});
}

// The groups and their outcomes, a copy of every checked path, go with the thread: freeing
// them would hold up the window.
void RemovalController::Work(RemovalOps& removing, LinkOps& linking) {
    std::vector<CheckedGroup> groups;
    std::vector<std::vector<ActResult>> outcomes;
    try {
        // The folder list alone tells the two kinds of run apart: Start leaves it empty.
        if (run_.folders.empty()) {
            groups = CheckedGroups(*result_, trusted_, run_.tally);
            ActOn(groups, removing, linking, outcomes);
        } else {
            ActOnFolders(removing, linking, groups, outcomes);
        }
    } catch (...) {
        // An exception leaving the thread's function would end the program, so it travels in run_
        // instead.
        run_.failure = std::current_exception();
    }
    // Tallied even after a failure or Cancel, since files may be gone by then. The first failure
    // is the one kept.
    try {
        TallyOutcomes(*result_, run_.request, groups, outcomes, run_.tally);
        run_.trashedOnTrust = TrashedOnTrust(groups, outcomes);
        run_.tally.leaving = WithLoneRows(*result_, run_.tally.done);
    } catch (...) {
        if (!run_.failure) run_.failure = std::current_exception();
    }
    // Emptied before Finish is posted: its join waits for this function to return, so doing this
    // at the closing brace could still hold up the window.
    groups = {};
    outcomes = {};
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
}

void RemovalController::ActOn(const std::vector<CheckedGroup>& groups, RemovalOps& removing,
                              LinkOps& linking, std::vector<std::vector<ActResult>>& outcomes) {
    for (const CheckedGroup& group : groups) {
        if (Stopped()) break;
        // outcomes[k] belongs to groups[k]; after a stop, outcomes is the shorter of the two.
        outcomes.push_back(
            ActOnCheckedCopies(group.members, RequestFor(group, run_.request), removing, linking));
        NoteGroupDone(static_cast<int>(group.planned.going.size()));
    }
}

void RemovalController::ActOnFolders(RemovalOps& removing, LinkOps& linking,
                                     std::vector<CheckedGroup>& groups,
                                     std::vector<std::vector<ActResult>>& outcomes) {
    FolderPruning pruning;  // one for all folders, so a dry run's gone files are known
    ActRequest each = run_.request;
    each.pruning = &pruning;
    for (const CheckedFolder& folder : run_.folders) {
        if (Stopped()) break;
        // Folders are passed one at a time so that Cancel and the progress count get a turn
        // between them. folderOutcomes[k] belongs to folders[k].
        run_.folderOutcomes.push_back(
            ActOnCheckedFolders({folder}, each, removing, linking).front());
        NoteGroupDone(static_cast<int>(folder.files.size()));
    }
    for (std::size_t k = 0; k < run_.folderOutcomes.size(); ++k) {
        const CheckedFolder& folder = run_.folders[k];
        std::unordered_map<std::string, const FolderFile*> byPath;
        for (const FolderFile& file : folder.files) byPath.emplace(file.file.path, &file);
        for (const auto& [path, result] : run_.folderOutcomes[k].files) {
            const auto found = byPath.find(path);
            // A file without a row in the list has nothing to tally there.
            if (found == byPath.end() || found->second->listed == NotListed) continue;
            const FolderFile& file = *found->second;
            CheckedGroup group;
            // A file listed at row 7 with its counterpart at row 2 gives going {7} and staying
            // {2}.
            group.planned.group = result_->files[file.listed].group;
            group.planned.going = {file.listed};
            group.planned.staying = {file.counterpartListed};
            group.members = {file.file, file.counterpart};
            groups.push_back(std::move(group));
            // One outcome per member, in the order of group.members; the counterpart's is a blank
            // one, as it was not acted on.
            outcomes.push_back({result, ActResult{}});
        }
    }
}

// Groups of 3, 2 and 4 files done before the window gets round to its queue cost one Refresh,
// which reports 9.
void RemovalController::NoteGroupDone(int files) {
    std::lock_guard<std::mutex> lock(mutex_);
    dealtWith_ += files;
    if (refreshPosted_) return;
    refreshPosted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Refresh(); }, Qt::QueuedConnection);
}

void RemovalController::Refresh() {
    int files = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under the same lock that reads the count: a group noted later posts a new
        // Refresh, so no count is lost.
        refreshPosted_ = false;
        files = dealtWith_;
    }
    // Emitted with the lock released, because a slot calling Cancel would otherwise deadlock on
    // mutex_.
    emit Advanced(files);
}

void RemovalController::Finish() {
    // Joined before the signal, so a slot of Finished finds Running false and may take the run or
    // start another.
    worker_.join();
    emit Finished();
}

}  // namespace vz
