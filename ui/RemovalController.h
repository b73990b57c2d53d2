#pragma once
// Runs the window's removals and replacements on a thread of their own, so the window answers
// while files go: the progress box hears of each group dealt with through the window's event
// loop, and the outcomes come back to the list once the thread is done.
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

// All a finished removal hands to the window.
struct RemovalRun {
    ActRequest request;
    std::vector<CheckedGroup> groups;
    std::vector<std::vector<ActResult>> outcomes;  // of the groups dealt with, in their order
    // Of a removal of checked folders, in place of the groups: each folder's files go as one.
    std::vector<CheckedFolder> folders;
    std::vector<FolderOutcome> folderOutcomes;  // of the folders dealt with, in their order
    std::exception_ptr failure;                 // what stopped it short, if anything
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
    void Start(std::vector<CheckedGroup> groups, const ActRequest& request, RemovalOps& removing,
               LinkOps& linking);
    // The same for checked folders, one after another.
    void StartFolders(std::vector<CheckedFolder> folders, const ActRequest& request,
                      RemovalOps& removing, LinkOps& linking);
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

    RemovalRun run_;  // the worker's alone while it runs

    mutable std::mutex mutex_;  // guards what follows
    bool stopped_ = false;
    int dealtWith_ = 0;
    bool refreshPosted_ = false;  // one refresh at a time waits in the window's queue
    std::thread worker_;
};

}  // namespace vz
