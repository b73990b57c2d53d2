#pragma once
// Opening and reading the next files of a listing on other threads while the walk goes on in
// listing order: each file is one job, whose results the walk takes when it reaches the file.
// The same threads read a cold tree ahead of a walk that only lists, judged by one detector.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cache/ChecksumCache.h"
#include "platform/ColdCache.h"
#include "platform/FileIo.h"
#include "platform/FolderHandle.h"
#include "reading/FileDigest.h"
#include "walk/CandidateLists.h"
#include "walk/FileSink.h"
#include "walk/ScanSettings.h"

namespace vz {

struct FileJob {
    FileJob(std::shared_ptr<const FolderHandle> in, std::string fileName, const ScanSettings& now,
            FolderWriters folderWriters = FolderWriters::Others)
        : folder(std::move(in)), name(std::move(fileName)), settings(now), writers(folderWriters) {}

    std::shared_ptr<const FolderHandle> folder;
    std::string name;
    ScanSettings settings;  // the filters as they were when the job was made
    FolderWriters writers;
    ChecksumCache* cache = nullptr;  // digests of earlier scans, when kept

    int openError = 0;
    // Stays open when the file was not read here: too large to read on one core, or left
    // out by the filters of the moment (the walk decides again with the filters of its own).
    ReadOnlyFile file;
    bool read = false;  // digest and readError are final
    std::optional<FileDigest> digest;
    int readError = 0;

    enum State : int { Waiting, Running, Done };
    std::atomic<int> state{Waiting};
};

// Opens the file, and reads it when it is small and passes the job's filters.
void RunFileJob(FileJob& job);

// The digest of an open file, or nothing when anything fails; `readError` gets a failed
// read's errno.
std::optional<FileDigest> DigestQuietly(ReadOnlyFile& file, int& readError,
                                        const KeepReadingFunction& keepReading = nullptr);

// Threads the pool grows to once the reads look cold: enough to keep a disk's queue busy.
constexpr unsigned ColdThreads = 8;

// On a cold cache one read at a time leaves the disk idle, so once the recent jobs had the
// disk read for them (ColdCacheDetector) the pool grows to ColdThreads and, between jobs,
// reads the folders the walk will enter next (WarmFolder) so that they are in the cache when it
// gets there. A warm cache never pays for either.
class FileJobPool final : public FileSink {
public:
    // What reading a folder ahead brings into the cache: the small files' contents, or only
    // what a listing and a stat of every entry need.
    enum class Warming { Contents, EntriesOnly };

    explicit FileJobPool(unsigned threads, unsigned coldThreads = ColdThreads,
                         bool startCold = false, Warming warming = Warming::Contents);
    FileJobPool(const FileJobPool&) = delete;
    FileJobPool& operator=(const FileJobPool&) = delete;
    ~FileJobPool() override;  // jobs not started are dropped

    // Files read whole are first looked up in `cache`, and kept in it once read.
    void UseCache(ChecksumCache* cache) { cache_ = cache; }

    // Wakes the threads once for a whole batch.
    void Queue(std::vector<std::shared_ptr<FileJob>>& jobs);
    // Runs the job on the calling thread unless a thread has taken it; false when one has.
    bool TryRun(FileJob& job);
    void Wait(const FileJob& job);  // until a job some thread has taken is done

    bool Cold() const override { return cold_; }
    // The walk's own judgement, when it has no jobs to count: cold starts the threads and the
    // reading ahead, warm stops the reading ahead (the threads stay, asleep).
    void SetCold(bool cold) override;
    // `entries` more listed by a walk that only lists; every few hundred, the detector judges
    // whether the listing is cold, and the reading ahead starts or stops.
    void CountListed(std::size_t entries) override;
    // Whether the listing looked out of the page cache lately.
    bool ListingCold() const { return listing_.cold; }
    // Once cold: the small files of the folders `names` inside `parent` are read into the
    // page cache by threads with no job to run, before folders given earlier (the walk goes
    // depth first). Nothing else is kept of them.
    void WarmFolders(const SharedFolder& parent, const std::vector<std::string>& names) override;
    // Once cold: stats the entries `names` of `folder` ahead of the walk, in parts, on the
    // threads with nothing else to do; served before any folder.
    void WarmEntries(const SharedFolder& folder, std::vector<std::string> names) override;

    // Not with no thread and none to grow to: every file is read on the walk's thread.
    bool ReadsAhead() const override { return readsAhead_; }
    std::vector<std::shared_ptr<FileJob>> ReadAhead(const SharedFolder& folder,
                                                    const std::vector<std::string>& names,
                                                    const ScanSettings& now,
                                                    FolderWriters writers) override;
    OpenedFile Reach(std::shared_ptr<FileJob> job, const SharedFolder& folder,
                     const std::string& name, const ScanSettings& now, FolderWriters writers,
                     const std::vector<FileJob*>& later) override;
    bool RecordReached(CandidateLists& lists, const std::string& folder, const std::string& name,
                       int& readError, const KeepReadingFunction& keepReading) override;
    void LeaveReached() override { reached_.reset(); }

private:
    // Entries listed since the listing was last judged, and the judgement.
    struct ListingPace {
        std::size_t entries = 0;
        bool cold = false;
    };
    struct WarmItem {
        std::shared_ptr<const FolderHandle> parent;
        std::string name;                // a folder to read ahead, or
        std::vector<std::string> names;  // entries of `parent` to stat
    };

    void Loop();
    void WarmNext(std::unique_lock<std::mutex>& lock);
    void Run(FileJob& job);
    void Wake(std::size_t threads);
    void CountJob();
    void TurnCold();
    bool StartThread();

    std::mutex mutex_;
    std::condition_variable queued_, done_;
    std::deque<std::shared_ptr<FileJob>> waiting_;
    std::deque<WarmItem> warming_;   // served only when no job waits
    std::atomic<bool> stop_{false};  // set with the mutex held; also read without it
    const unsigned coldThreads_;
    const bool readsAhead_;
    const Warming warmingKind_;
    std::atomic<bool> cold_{false};
    std::atomic<unsigned> jobsCounted_{0};
    ColdCacheDetector detector_;
    std::atomic<int> waiters_{0};  // threads in Wait: only then does a finished job wake anyone
    std::vector<std::thread> threads_;
    ChecksumCache* cache_ = nullptr;
    ListingPace listing_;               // the walk's thread only
    std::shared_ptr<FileJob> reached_;  // the walk's thread only
};

}  // namespace vz
