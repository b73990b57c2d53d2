/*
 * Hands single jobs to one lazily started thread. `mutex_` guards the job and both flags, and one
 * condition variable serves the loop and those waiting for idle, hence notify_all.
 */
#include "reading/BackgroundThread.h"

#include <system_error>

namespace vz {

BackgroundThread& BackgroundThread::Instance() {
    static BackgroundThread instance;
    return instance;
}

bool BackgroundThread::TryRun(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_ || stop_) return false;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&BackgroundThread::Loop, this);
        } catch (const std::system_error&) {
            return false;
        }
    }
    job_ = std::move(job);
    // Set here, not in the loop, so WaitIdle also waits for a job not yet picked up.
    busy_ = true;
    changed_.notify_all();
    return true;
}

void BackgroundThread::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void BackgroundThread::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || job_; });
        if (stop_) return;
        const std::function<void()> job = std::move(job_);
        // A moved-from function may still test true, which would wake the loop again.
        job_ = nullptr;
        // Unlocked, so TryRun can refuse at once during a job.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

BackgroundThread::~BackgroundThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

}  // namespace vz
