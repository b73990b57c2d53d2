#include "search/FileJobs.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "platform/DateTime.h"
#include "search/PieceReader.h"
#include "search/Rounding.h"

namespace vz {

namespace {

// A wake-up has been seen lost here (the pool never stopped, its threads asleep with the stop
// flag set; glibc bug 25847 looks alike), so every sleeper looks again after this long.
constexpr std::chrono::milliseconds LostWakeUpCheck{20};

}  // namespace

std::int64_t KilobytesRoundedHalfEven(std::int64_t bytes) {
    return DivideRoundedHalfEven<std::int64_t>(bytes, 1000);
}

bool Excluded(const ScanSettings& settings, std::int64_t size, std::int32_t packedDate) {
    bool excluded = false;
    if (settings.FileSize) {
        const std::int64_t kilobytes = KilobytesRoundedHalfEven(size);
        if (settings.SizeMin > 0 && kilobytes < settings.SizeMin) excluded = true;
        if (settings.SizeMax > 0 && kilobytes > settings.SizeMax) excluded = true;
    }
    if (settings.FileDate) {
        const DateTimeValue date = DateTimeFromPacked(packedDate);
        if (settings.DateFrom > 0 && date < settings.DateFrom) excluded = true;
        if (settings.DateTo > 0 && date > settings.DateTo) excluded = true;
    }
    return excluded;
}

void RunFileJob(FileJob& job) {
    job.openError = job.file.OpenAt(job.folder->Fd(), job.name.c_str());
    if (job.openError != 0) return;
    const FileStamp& stamp = job.file.Stamp();
    if (stamp.size >= ReadInPiecesMinSize ||
        Excluded(job.settings, stamp.size, PackedFromUnixTime(stamp.mtimeSec)))
        return;
    // The checksum of one file is the single place where any failure just means "no
    // checksum".
    try {
        job.digest = DigestOpenFile(job.file, &job.readError);
    } catch (const std::exception&) {
        job.digest.reset();
    }
    job.read = true;
    job.file.Close();
}

FileJobPool::FileJobPool(unsigned threads) {
    for (unsigned k = 0; k < threads; ++k) {
        try {
            threads_.emplace_back(&FileJobPool::Loop, this);
        } catch (const std::system_error&) {
            break;  // fewer helpers; Finish runs whatever none has taken
        }
    }
}

FileJobPool::~FileJobPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        waiting_.clear();
    }
    queued_.notify_one();
    for (std::thread& thread : threads_) thread.join();
}

void FileJobPool::Queue(std::vector<std::shared_ptr<FileJob>>& jobs) {
    if (jobs.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::shared_ptr<FileJob>& job : jobs) waiting_.push_back(std::move(job));
    }
    jobs.clear();
    queued_.notify_one();
}

bool FileJobPool::TryRun(FileJob& job) {
    int expected = FileJob::Waiting;
    if (!job.state.compare_exchange_strong(expected, FileJob::Running)) return false;
    Run(job);
    return true;
}

void FileJobPool::Run(FileJob& job) {
    RunFileJob(job);
    job.state = FileJob::Done;
    // Either the waiter sees Done before it sleeps, or this sees the waiter and wakes it.
    if (waiters_ > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_all();
    }
}

void FileJobPool::Wait(const FileJob& job) {
    if (job.state == FileJob::Done) return;
    ++waiters_;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (job.state != FileJob::Done) done_.wait_for(lock, LostWakeUpCheck);
    }
    --waiters_;
}

void FileJobPool::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!stop_ && waiting_.empty()) queued_.wait_for(lock, LostWakeUpCheck);
        if (stop_) return;
        const std::shared_ptr<FileJob> job = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        TryRun(*job);  // the walk may have run it already
        lock.lock();
    }
}

}  // namespace vz
