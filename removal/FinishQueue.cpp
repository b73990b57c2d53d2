/*
 * Runs the last delete of set-aside files on one background thread, so the caller need not wait
 * for it. Add queues a shared slot and at once returns a provisional Done; Run takes the slots in
 * order and writes what each file came to into its slot. Resolve copies that outcome back, and may
 * only be called once Wait has returned. The mutex guards the queue and its flags, but is released
 * during the delete itself.
 */
#include "removal/FinishQueue.h"

#include <utility>

namespace vz {

namespace {

// The file's last step, as VerifiedRemoval takes it in line.
ActResult Finish(ReachedFile& file) {
    if (file.Finish() == RemovalResult::Removed) return {ActOutcome::Done, ""};
    const std::string reason = RemovalReason(file.Result(), file.Error());
    if (file.PutBack()) return {ActOutcome::Kept, reason};
    return {ActOutcome::Kept, reason + "; it was left as " + file.SetAsidePath()};
}

}  // namespace

FinishQueue::~FinishQueue() {
    Wait();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

ActResult FinishQueue::Add(std::unique_ptr<ReachedFile> file) {
    auto slot = std::make_shared<FinishSlot>();
    slot->file = std::move(file);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(slot);
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    ActResult pending{ActOutcome::Done, ""};
    pending.finishing = std::move(slot);
    return pending;
}

void FinishQueue::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A file being worked on has already left the queue, so an empty queue alone does not mean the
    // work is over.
    idle_.wait(lock, [this] { return waiting_.empty() && !taking_; });
}

void FinishQueue::Resolve(ActResult& result) {
    if (!result.finishing) return;
    // The assignment below overwrites result.finishing, so the slot needs this reference of its
    // own to stay alive while it is read.
    const std::shared_ptr<FinishSlot> slot = std::move(result.finishing);
    result = slot->result;
}

void FinishQueue::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Checked instead of stopping_, so files still queued are finished before the thread ends.
        if (waiting_.empty()) return;
        std::shared_ptr<FinishSlot> slot = std::move(waiting_.front());
        waiting_.pop_front();
        taking_ = true;
        lock.unlock();
        slot->result = Finish(*slot->file);
        slot->file.reset();
        lock.lock();
        taking_ = false;
        if (waiting_.empty()) idle_.notify_all();
    }
}

}  // namespace vz
