#pragma once
// Runs the window's removals and replacements on a thread of their own, so the window answers
// while files go: the progress box hears of each group dealt with through the window's event
// loop. The thread also takes the groups from the list and tallies their outcomes, so that the
// window's thread only shows the tally: the list must stay as it is until Finished.
#include <QObject>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "removal/CopyAct.h"
#include "removal/FolderRemoval.h"
#include "ui/CheckedFiles.h"

namespace vz {

class LinkOps;
class RemovalOps;
class ScanResult;

// All a finished removal hands to the window.
struct RemovalRun {
    ActRequest request;
    ActTally tally;
    // Of a removal of checked folders: each folder's files go as one, tallied as the list's.
    std::vector<CheckedFolder> folders;
    std::vector<FolderOutcome> folderOutcomes;  // of the folders dealt with, in their order
    int trashedOnTrust = 0;      // of a deletion: files that went to the trash instead
    std::exception_ptr failure;  // what stopped it short, if anything
};

class RemovalController final : public QObject {
    Q_OBJECT
public:
    explicit RemovalController(QObject* parent = nullptr);
    // A removal still running is stopped between two groups and waited for.
    ~RemovalController() override;
    RemovalController(const RemovalController&) = delete;
    RemovalController& operator=(const RemovalController&) = delete;

    // The ops are called on the removal's thread only, until Finished.
    // `result` is read on the removal's thread until Finished.
    // A group whose only copies that stay are a catalogue's goes to the trash when `trusted`.
    void Start(const ScanResult& result, const ActRequest& request, bool trusted,
               RemovalOps& removing, LinkOps& linking);
    // The same for checked folders, one after another.
    void StartFolders(const ScanResult& result, std::vector<CheckedFolder> folders,
                      const ActRequest& request, RemovalOps& removing, LinkOps& linking);
    // Takes effect between groups, so no group is left half checked and half gone by it.
    void Cancel();
    bool Running() const { return worker_.joinable(); }
    // After Finished.
    RemovalRun TakeRun();

signals:
    // On the window thread: `files` checked files were dealt with so far.
    void Advanced(int files);
    // On the window thread, once the removal's thread is done.
    void Finished();

private:
    void Begin(RemovalOps& removing, LinkOps& linking);
    void Work(RemovalOps& removing, LinkOps& linking);
    void Finish();
    bool Stopped() const;
    void NoteGroupDone(int files);
    // On the window thread: tells Advanced the latest count.
    void Refresh();

    void ActOn(const std::vector<CheckedGroup>& groups, RemovalOps& removing, LinkOps& linking,
               std::vector<std::vector<ActResult>>& outcomes);
    // Each folder's files become groups of one file and its counterpart, for the list's tally.
    void ActOnFolders(RemovalOps& removing, LinkOps& linking, std::vector<CheckedGroup>& groups,
                      std::vector<std::vector<ActResult>>& outcomes);

    const ScanResult* result_ = nullptr;
    bool trusted_ = false;
    RemovalRun run_;  // the worker's alone while it runs

    mutable std::mutex mutex_;  // guards what follows
    bool stopped_ = false;
    int dealtWith_ = 0;
    bool refreshPosted_ = false;  // one refresh at a time waits in the window's queue
    std::thread worker_;
};

}  // namespace vz
