#include "ui/RemovalController.h"

#include <QMetaObject>
#include <stdexcept>
#include <utility>

#include "removal/CheckedCopies.h"
#include "removal/EmptyFolders.h"

namespace vz {

RemovalController::RemovalController(QObject* parent) : QObject(parent) {}

RemovalController::~RemovalController() {
    Cancel();
    if (worker_.joinable()) worker_.join();
}

void RemovalController::Start(std::vector<CheckedGroup> groups, const ActRequest& request,
                              RemovalOps& removing, LinkOps& linking) {
    if (Running()) throw std::logic_error("A removal is already running");
    run_ = RemovalRun{};
    run_.request = request;
    run_.groups = std::move(groups);
    Begin(removing, linking);
}

void RemovalController::StartFolders(std::vector<CheckedFolder> folders, const ActRequest& request,
                                     RemovalOps& removing, LinkOps& linking) {
    if (Running()) throw std::logic_error("A removal is already running");
    run_ = RemovalRun{};
    run_.request = request;
    run_.folders = std::move(folders);
    Begin(removing, linking);
}

void RemovalController::Begin(RemovalOps& removing, LinkOps& linking) {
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

RemovalRun RemovalController::TakeRun() {
    return std::exchange(run_, RemovalRun{});
}

void RemovalController::Work(RemovalOps& removing, LinkOps& linking) {
    try {
        for (const CheckedGroup& group : run_.groups) {
            if (Stopped()) break;
            run_.outcomes.push_back(ActOnCheckedCopies(
                group.members, RequestFor(group, run_.request), removing, linking));
            NoteGroupDone(static_cast<int>(group.planned.going.size()));
        }
        FolderPruning pruning;  // one for all folders, so a dry run's gone files are known
        ActRequest each = run_.request;
        each.pruning = &pruning;
        for (const CheckedFolder& folder : run_.folders) {
            if (Stopped()) break;
            run_.folderOutcomes.push_back(
                ActOnCheckedFolders({folder}, each, removing, linking).front());
            NoteGroupDone(static_cast<int>(folder.files.size()));
        }
    } catch (...) {
        run_.failure = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
}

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
        refreshPosted_ = false;
        files = dealtWith_;
    }
    emit Advanced(files);
}

void RemovalController::Finish() {
    worker_.join();
    emit Finished();
}

}  // namespace vz
