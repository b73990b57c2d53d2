#pragma once
// The last step of a removal, the unlink of a file set aside and proven the same as its kept
// copy, on a thread of its own: the next files are compared while the ones proven go.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "removal/CopyAct.h"
#include "removal/FileRemoval.h"

namespace vz {

// A file handed to the queue, and what its last step came to once taken.
struct FinishSlot {
    std::unique_ptr<ReachedFile> file;
    ActResult result;
};

class FinishQueue {
public:
    FinishQueue() = default;
    FinishQueue(const FinishQueue&) = delete;
    FinishQueue& operator=(const FinishQueue&) = delete;
    ~FinishQueue();  // waits for the files handed over

    // Takes a file set aside and proven; the result stands for it until Wait() is over, then
    // Resolve() gives what its last step came to.
    ActResult Add(std::unique_ptr<ReachedFile> file);
    void Wait();  // every file added has been taken
    static void Resolve(ActResult& result);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::shared_ptr<FinishSlot>> waiting_;
    bool taking_ = false;  // the thread is on a file
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vz
