#include "ui/RemovalController.h"

#include <QMetaObject>
#include <stdexcept>
#include <utility>

#include "removal/CheckedCopies.h"

namespace vz {

RemovalController::RemovalController(QObject* parent) : QObject(parent) {}

RemovalController::~RemovalController() {
    Cancel();
    if (worker_.joinable()) worker_.join();
}

void RemovalController::Start(const ScanResult& result, const ActRequest& request,
                              RemovalOps& removing, LinkOps& linking) {
    if (Running()) throw std::logic_error("A removal is already running");
    result_ = &result;
    run_ = RemovalRun{};
    run_.request = request;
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

// The groups and their outcomes, a copy of every checked path, go with the thread: freeing
// them would hold up the window.
void RemovalController::Work(RemovalOps& removing, LinkOps& linking) {
    std::vector<CheckedGroup> groups;
    std::vector<std::vector<ActResult>> outcomes;
    try {
        groups = CheckedGroups(*result_, run_.tally);
        ActOn(groups, removing, linking, outcomes);
    } catch (...) {
        run_.failure = std::current_exception();
    }
    try {
        TallyOutcomes(*result_, run_.request, groups, outcomes, run_.tally);
        run_.tally.leaving = WithLoneRows(*result_, run_.tally.done);
    } catch (...) {
        if (!run_.failure) run_.failure = std::current_exception();
    }
    groups = {};
    outcomes = {};
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
}

void RemovalController::ActOn(const std::vector<CheckedGroup>& groups, RemovalOps& removing,
                              LinkOps& linking, std::vector<std::vector<ActResult>>& outcomes) {
    for (const CheckedGroup& group : groups) {
        if (Stopped()) break;
        outcomes.push_back(ActOnCheckedCopies(group.members, run_.request, removing, linking));
        NoteGroupDone(static_cast<int>(group.planned.going.size()));
    }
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
