#include "compare/FileJobs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <system_error>

#include "cache/CachedDigest.h"
#include "platform/DateTime.h"
#include "platform/FolderEntries.h"
#include "reading/PieceReader.h"

namespace vz {

namespace {

// A wake-up has been seen lost here (the pool never stopped, its threads asleep with the stop
// flag set; glibc bug 25847 looks alike), so every sleeper looks again after this long.
constexpr std::chrono::milliseconds LostWakeUpCheck{20};

// Jobs looked at together when deciding whether the cache is cold.
constexpr unsigned ColdWindow = 256;
// Folders waiting to be read ahead, at most; the farthest ahead are dropped first.
constexpr std::size_t MaxWarming = 128;

// Files of one folder read ahead, at most: past them the walk's own jobs are reading.
constexpr int MaxWarmedFiles = 256;

// Reads the small files of one folder into the page cache. Its sub-folders are left for when
// the walk lists it: reading further ahead, each folder was read twice and no faster. Looks at
// `stop` between files, so that the end of a scan (Cancel) never waits for a cold folder.
void WarmFolder(const FolderHandle& parent, const std::string& name, const std::atomic<bool>& stop,
                FileJobPool::Warming kind) {
    FolderHandle folder;
    if (parent.OpenFolder(name, folder) != 0) return;
    thread_local std::vector<char> listing, bytes(std::size_t{64} * 1024);
    FolderEntries entries(folder.Fd(), listing);
    const FolderWriters writers = WritersOf(folder.Fd());
    RawEntry raw;
    for (int warmed = 0; warmed < MaxWarmedFiles && !stop && entries.Next(raw);) {
        if (kind == FileJobPool::Warming::EntriesOnly) {
            struct stat st;
            if (raw.type == DT_REG || raw.type == DT_UNKNOWN) folder.Stat(raw.name, st);
            continue;  // a listing costs little past its stats: no limit
        }
        if (raw.type != DT_REG) continue;
        ReadOnlyFile file;
        if (file.OpenAt(folder.Fd(), raw.name, writers) != 0 ||
            file.Stamp().size >= ReadInPiecesMinSize)
            continue;
        std::int64_t left = file.Stamp().size;
        std::ptrdiff_t got = 1;
        while (left > 0 && got > 0) {
            got = file.Read(bytes.data(), bytes.size());
            left -= got;
        }
        ++warmed;
    }
}

void StatEntries(const FolderHandle& folder, const std::vector<std::string>& names,
                 const std::atomic<bool>& stop) {
    struct stat st;
    for (const std::string& name : names) {
        if (stop) return;
        folder.Stat(name, st);
    }
}

}  // namespace

// The checksum of one file is the single place where any failure just means "no checksum".
std::optional<FileDigest> DigestQuietly(ReadOnlyFile& file, int& readError,
                                        const KeepReadingFunction& keepReading) {
    try {
        return DigestOpenFile(file, &readError, keepReading);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RunFileJob(FileJob& job) {
    job.openError = job.file.OpenAt(job.folder->Fd(), job.name.c_str(), job.writers);
    if (job.openError != 0) return;
    const FileStamp& stamp = job.file.Stamp();
    if (stamp.size >= ReadInPiecesMinSize ||
        Excluded(job.settings, stamp.size, PackedFromUnixTime(stamp.mtimeSec)))
        return;
    job.digest = RecallDigest(job.cache, stamp);
    if (!job.digest) {
        job.digest = DigestQuietly(job.file, job.readError);
        if (job.digest) RememberDigest(job.cache, *job.digest);
    }
    job.read = true;
    job.file.Close();
}

FileJobPool::FileJobPool(unsigned threads, unsigned coldThreads, bool startCold, Warming warming)
    : coldThreads_(coldThreads),
      readsAhead_(threads > 0 || coldThreads > 0),
      warmingKind_(warming) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (threads_.size() < threads && StartThread()) {
        }
    }
    if (startCold) TurnCold();
}

// Called with the mutex held.
bool FileJobPool::StartThread() {
    try {
        threads_.emplace_back(&FileJobPool::Loop, this);
        return true;
    } catch (const std::system_error&) {
        return false;  // fewer helpers; the walk runs whatever none has taken
    }
}

FileJobPool::~FileJobPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        waiting_.clear();
        warming_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void FileJobPool::Queue(std::vector<std::shared_ptr<FileJob>>& jobs) {
    if (jobs.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::shared_ptr<FileJob>& job : jobs) waiting_.push_back(std::move(job));
    }
    // A sleeping thread per job: waking all of them for one job costs more than it saves.
    const std::size_t wake = cold_ ? jobs.size() : 1;
    jobs.clear();
    Wake(wake);
}

void FileJobPool::WarmFolders(const SharedFolder& parent, const std::vector<std::string>& names) {
    if (!cold_ || names.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The walk goes depth first: what it lists now comes before what it listed earlier.
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            warming_.push_front(WarmItem{parent, *name, {}});
        while (warming_.size() > MaxWarming) warming_.pop_back();
    }
    Wake(names.size());
}

// Parts small enough that several threads share a large folder's stats.
constexpr std::size_t EntriesPerPart = 32;

void FileJobPool::WarmEntries(const SharedFolder& folder, std::vector<std::string> names) {
    if (!cold_ || names.empty()) return;
    std::size_t parts = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The part the walk needs first goes in front.
        for (std::size_t end = names.size(); end > 0;) {
            const std::size_t begin = end > EntriesPerPart ? end - EntriesPerPart : 0;
            WarmItem item{folder, std::string(), {}};
            item.names.assign(
                std::make_move_iterator(names.begin() + static_cast<std::ptrdiff_t>(begin)),
                std::make_move_iterator(names.begin() + static_cast<std::ptrdiff_t>(end)));
            warming_.push_front(std::move(item));
            ++parts;
            end = begin;
        }
    }
    Wake(parts);
}

void FileJobPool::SetCold(bool cold) {
    if (cold) {
        TurnCold();
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    cold_ = false;
    warming_.clear();
}

void FileJobPool::Wake(std::size_t threads) {
    for (std::size_t k = 0; k < threads; ++k) queued_.notify_one();
}

bool FileJobPool::TryRun(FileJob& job) {
    int expected = FileJob::Waiting;
    if (!job.state.compare_exchange_strong(expected, FileJob::Running)) return false;
    Run(job);
    return true;
}

void FileJobPool::Run(FileJob& job) {
    RunFileJob(job);
    if (!cold_) CountJob();
    job.state = FileJob::Done;
    // Either the waiter sees Done before it sleeps, or this sees the waiter and wakes it.
    if (waiters_ > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_all();
    }
}

void FileJobPool::CountJob() {
    if (++jobsCounted_ % ColdWindow != 0) return;
    if (detector_.Judge(ColdWindow)) TurnCold();
}

void FileJobPool::TurnCold() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cold_ || stop_) return;
        cold_ = true;
        while (threads_.size() < coldThreads_ && StartThread()) {
        }
    }
    queued_.notify_all();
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
        while (!stop_ && waiting_.empty() && warming_.empty())
            queued_.wait_for(lock, LostWakeUpCheck);
        if (stop_) return;
        if (waiting_.empty()) {
            WarmNext(lock);
            continue;
        }
        const std::shared_ptr<FileJob> job = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        TryRun(*job);  // the walk may have run it already
        lock.lock();
    }
}

// Takes the next folder to read ahead; the lock is held on entry and on return.
void FileJobPool::WarmNext(std::unique_lock<std::mutex>& lock) {
    const WarmItem next = std::move(warming_.front());
    warming_.pop_front();
    lock.unlock();
    if (next.names.empty()) {
        WarmFolder(*next.parent, next.name, stop_, warmingKind_);
    } else {
        StatEntries(*next.parent, next.names, stop_);
    }
    lock.lock();
}

}  // namespace vz

namespace vz {

namespace {

constexpr std::size_t ListingWindow = 256;  // entries judged together

}  // namespace

// The reading ahead of a cold listing counts with it: the disk reads of every thread do.
void FileJobPool::CountListed(std::size_t entries) {
    listing_.entries += entries;
    if (listing_.entries < ListingWindow) return;
    const bool cold = detector_.Judge(listing_.entries);
    if (cold != listing_.cold) SetCold(cold);
    listing_.entries = 0;
    listing_.cold = cold;
}

std::vector<std::shared_ptr<FileJob>> FileJobPool::ReadAhead(const SharedFolder& folder,
                                                             const std::vector<std::string>& names,
                                                             const ScanSettings& now,
                                                             FolderWriters writers) {
    std::vector<std::shared_ptr<FileJob>> jobs, batch;
    for (const std::string& name : names) {
        jobs.push_back(std::make_shared<FileJob>(folder, name, now, writers));
        jobs.back()->cache = cache_;
    }
    batch = jobs;
    Queue(batch);
    return jobs;
}

// While a thread reads the file, the walk reads the ones after it rather than wait.
OpenedFile FileJobPool::Reach(std::shared_ptr<FileJob> job, const SharedFolder& folder,
                              const std::string& name, const ScanSettings& now,
                              FolderWriters writers, const std::vector<FileJob*>& later) {
    if (job) {
        if (!TryRun(*job)) {
            for (FileJob* next : later) {
                if (job->state == FileJob::Done) break;
                TryRun(*next);
            }
            Wait(*job);
        }
    } else {
        job = std::make_shared<FileJob>(folder, name, now, writers);
        job->cache = cache_;
        RunFileJob(*job);
    }
    reached_ = std::move(job);
    OpenedFile opened;
    opened.error = reached_->openError;
    if (opened.error == 0) opened.stamp = reached_->file.Stamp();
    return opened;
}

bool FileJobPool::RecordReached(CandidateLists& lists, const std::string& folder,
                                const std::string& name, int& readError,
                                const KeepReadingFunction& keepReading) {
    const std::shared_ptr<FileJob> job = std::move(reached_);
    if (!job->read) {  // a large file, or one the filters of the moment it was queued left out
        const FileStamp stamp = job->file.Stamp();
        job->digest = RecallDigest(cache_, stamp);
        if (!job->digest) {
            job->digest = DigestQuietly(job->file, job->readError, keepReading);
            if (job->digest) RememberDigest(cache_, *job->digest);
        }
        job->file.Close();
    }
    readError = job->readError;
    if (!job->digest) return false;
    lists.Append(folder, name, job->digest->stamp);
    lists.SetChecksums(lists.Count() - 1, job->digest->crc, job->digest->hash);
    return true;
}

}  // namespace vz
