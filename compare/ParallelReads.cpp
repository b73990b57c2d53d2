#include "compare/ParallelReads.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace vz {

namespace {

// The first batch is small, so a cold disk is found out after a few files.
constexpr std::size_t FirstBatch = 32;
constexpr std::size_t Batch = 256;
constexpr std::chrono::milliseconds WatchInterval{15};
// A wake-up has been seen lost in the listing's pool, so a sleeper looks again after this.
constexpr std::chrono::milliseconds LostWakeUpCheck{20};

}  // namespace

unsigned WarmReadThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

ParallelReads::ParallelReads(ScanObserver& observer, bool startCold, unsigned warmThreads,
                             unsigned coldThreads)
    : observer_(observer),
      cold_(startCold),
      warmThreads_(std::max(1u, warmThreads)),
      coldThreads_(std::max(1u, coldThreads)) {}

bool ParallelReads::Run(std::size_t count, const ReadTask& read, CompareProgress progress) {
    bytesDone_ = 0;
    bytesAdded_ = 0;
    for (std::size_t begin = 0; begin < count;) {
        if (stopped_ || (begin > 0 && !observer_.ScanRunning())) {
            stopped_ = true;
            leftOut_ = true;
            break;
        }
        const std::size_t end = std::min(count, begin + (begin == 0 ? FirstBatch : Batch));
        RunBatch(begin, end, read, progress);
        begin = end;
    }
    return !leftOut_;
}

ParallelReads::~ParallelReads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    batchGiven_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

// Threads started for a batch join it as they come, so the first of them reads while the
// others start.
void ParallelReads::StartThreads(std::size_t wanted, std::size_t end, const ReadTask& read) {
    while (threads_.size() < wanted) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++working_;
        }
        try {
            threads_.emplace_back([this, batch = batch_, end, &read] {
                Work(end, read);
                Serve(batch);
            });
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(mutex_);
            --working_;
            return;
        }
    }
}

void ParallelReads::RunBatch(std::size_t begin, std::size_t end, const ReadTask& read,
                             CompareProgress& progress) {
    const std::size_t wanted =
        std::min<std::size_t>(cold_ ? coldThreads_ : warmThreads_, end - begin);
    const std::size_t seats = std::min(wanted, threads_.size());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        next_ = begin;
        end_ = end;
        read_ = &read;
        seats_ = seats;
        working_ = static_cast<unsigned>(seats);
        ++batch_;
    }
    // Only as many as the batch wants: any thread woken takes a seat while one is left.
    for (std::size_t k = 0; k < seats; ++k) batchGiven_.notify_one();
    StartThreads(wanted, end, read);
    if (threads_.empty()) {  // no thread to be had: read here, progress after the batch
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++working_;
        }
        Work(end, read);
    }
    Watch(progress);
    Decide(end - begin);
}

// Takes a seat in each batch after `served` that has one left, till the comparer goes.
void ParallelReads::Serve(std::uint64_t served) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!quit_ && (batch_ == served || seats_ == 0))
            batchGiven_.wait_for(lock, LostWakeUpCheck);
        if (quit_) return;
        --seats_;
        served = batch_;
        const std::size_t end = end_;
        const ReadTask& read = *read_;
        lock.unlock();
        Work(end, read);
        lock.lock();
    }
}

void ParallelReads::Work(std::size_t end, const ReadTask& read) {
    for (std::size_t k = next_++; k < end; k = next_++) {
        if (stopped_) {
            leftOut_ = true;
            break;
        }
        read(k);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (--working_ == 0) workersDone_.notify_all();
}

// Shows progress and asks about Cancel until every thread of the batch is done.
void ParallelReads::Watch(const CompareProgress& progress) {
    for (;;) {
        bool done = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done = workersDone_.wait_for(lock, WatchInterval, [this] { return working_ == 0; });
        }
        CompareProgress shown = progress;
        shown.bytesDone = bytesDone_;
        shown.bytesTotal += bytesAdded_;
        observer_.ShowComparing(shown);
        observer_.ProcessPendingEvents();
        if (!observer_.ScanRunning()) stopped_ = true;
        if (done) return;
    }
}

// Each batch is judged on its own: what it had read from the disk sets the next one's threads.
void ParallelReads::Decide(std::size_t tasks) {
    cold_ = detector_.Judge(tasks);
}

}  // namespace vz
