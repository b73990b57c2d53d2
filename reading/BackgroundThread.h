#pragma once
// One background thread, kept for the whole process, that runs one job at a time: reading a
// large file ahead costs no thread start per file.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vz {

class BackgroundThread {
public:
    static BackgroundThread& Instance();

    // False when a job is still running or the thread cannot start: the caller then does the
    // work itself. The job must not throw.
    bool TryRun(std::function<void()> job);
    void WaitIdle();  // until the job has finished

    BackgroundThread() = default;
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;
    ~BackgroundThread();

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false, stop_ = false;
    std::thread thread_;
};

}  // namespace vz
