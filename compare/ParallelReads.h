#pragma once
// Runs the reads of a stage on several threads while the calling thread shows progress and
// listens for Cancel. Reads go in batches: a batch that had the disk read for it makes the
// next one run with enough threads to keep a disk's queue full, and a warm batch takes them
// back to one per core. The threads are started once, as the first batch that wants them
// comes, and serve every stage of the comparer till it goes.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ColdCache.h"
#include "walk/ScanFolder.h"

namespace vz {

class ParallelReads {
public:
    // Runs task k; `Stopped()` says to give up early (the task then reports itself unread).
    using ReadTask = std::function<void(std::size_t task)>;

    ParallelReads(ScanObserver& observer, bool startCold, unsigned warmThreads,
                  unsigned coldThreads);
    ParallelReads(const ParallelReads&) = delete;
    ParallelReads& operator=(const ParallelReads&) = delete;
    ~ParallelReads();

    // Every task from 0 to count - 1 in that order, unless Cancel is pressed: false then,
    // unless every task had ended before any of them looked.
    // `progress` names the stage's files and bytes; reads add what they did to BytesDone().
    bool Run(std::size_t count, const ReadTask& read, CompareProgress progress);

    std::atomic<std::uint64_t>& BytesDone() { return bytesDone_; }
    // A file read again (it left its set's side-by-side read) adds its bytes to the stage's.
    std::atomic<std::uint64_t>& BytesAdded() { return bytesAdded_; }
    // A task that finds it true leaves its files unread; that alone makes the stage partial.
    bool Stopped() const {
        if (!stopped_) return false;
        leftOut_ = true;
        return true;
    }
    bool Cold() const { return cold_; }

private:
    void RunBatch(std::size_t begin, std::size_t end, const ReadTask& read,
                  CompareProgress& progress);
    void Work(std::size_t end, const ReadTask& read);
    void StartThreads(std::size_t wanted, std::size_t end, const ReadTask& read);
    void Serve(std::uint64_t served);
    void Watch(const CompareProgress& progress);
    void Decide(std::size_t tasks);

    ScanObserver& observer_;
    bool cold_;
    const unsigned warmThreads_, coldThreads_;
    std::atomic<std::uint64_t> bytesDone_{0};
    std::atomic<std::uint64_t> bytesAdded_{0};
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable workersDone_;
    unsigned working_ = 0;  // threads still in the batch; under the mutex
    // The batch the threads are given, under the mutex: a thread runs each new `batch_` at
    // most once, while `seats_` are left.
    std::condition_variable batchGiven_;
    std::uint64_t batch_ = 0;
    std::size_t seats_ = 0, end_ = 0;
    const ReadTask* read_ = nullptr;
    bool quit_ = false;
    std::vector<std::thread> threads_;
    ColdCacheDetector detector_;
    std::atomic<bool> stopped_{false};
    // Cancel came and a task was skipped or gave up: a Cancel once all was read leaves none.
    mutable std::atomic<bool> leftOut_{false};
};

// Reads in flight when the cache is cold: enough to keep a disk's queue full.
constexpr unsigned ColdReadThreads = 8;

// Threads that keep the cores busy on a warm cache: the caller only watches.
unsigned WarmReadThreads();

}  // namespace vz
