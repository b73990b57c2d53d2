#include "search/ScanPipeline.h"

#include <chrono>
#include <thread>

#include "checksum/KeyedHash.h"
#include "compare/CandidateSets.h"
#include "compare/CompareFiles.h"
#include "compare/FileJobs.h"
#include "compare/StackedViews.h"
#include "grouping/OrderedGroups.h"
#include "platform/DirListing.h"
#include "platform/FreeMemory.h"
#include "results/CopyOrder.h"

namespace vz {

namespace {

// How often the observer is answered while the cache is being opened.
constexpr std::chrono::milliseconds PollPause{20};

// With the walk's own thread, small files are read on every core. More threads than cores
// cost more in waking each other than they gain on a warm cache.
unsigned FileThreads() {
    const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
    return cores > 2 ? cores - 1 : 1;
}

// The proof after a cancelled walk: the every-file way groups what its walk read, so the
// proof of those groups runs to its end.
class ProofAfterCancel final : public ScanObserver {
public:
    explicit ProofAfterCancel(ScanObserver& walk) : walk_(walk) {}
    void ShowFolder(const std::string& path) override { walk_.ShowFolder(path); }
    void ShowFile(const std::string& name) override { walk_.ShowFile(name); }
    void ProcessPendingEvents() override { walk_.ProcessPendingEvents(); }
    bool ScanRunning() override { return true; }
    void Skipped(const std::string& path, int error) override { walk_.Skipped(path, error); }
    void ShowComparing(const CompareProgress& progress) override { walk_.ShowComparing(progress); }

private:
    ScanObserver& walk_;
};

std::vector<std::uint32_t> EveryRecord(const CandidateLists& lists) {
    std::vector<std::uint32_t> records(lists.Count());
    for (std::size_t i = 0; i < records.size(); ++i) records[i] = static_cast<std::uint32_t>(i);
    return records;
}

}  // namespace

std::vector<std::string> WalkedFolderPaths(const std::vector<std::string>& folders) {
    std::vector<std::string> paths;
    for (const std::string& folder : folders)
        paths.push_back(RealFolderPath(folder).value_or(folder));
    return paths;
}

ScanOutcome ScanPipeline::Run(const std::vector<std::string>& folders, CandidateLists& lists,
                              ScanResult& result) {
    // The small files' hashes kept in the cache were made under its key.
    if (ChecksumCache* cache = WorkingCache()) SetKeyedHashKey(cache->Key());
    const ScanOutcome outcome = settings_.ReadAll ? ReadEveryFile(folders, lists, result)
                                                  : ReadWhatCanBeDuplicate(folders, lists, result);
    if (ChecksumCache* cache = WorkingCache()) cache->Flush();
    WorkingCache();
    return outcome;
}

void ScanPipeline::UseCache(std::future<std::unique_ptr<ChecksumCache>> opening) {
    cache_ = nullptr;
    opening_ = std::move(opening);
}

ChecksumCache* ScanPipeline::WorkingCache() {
    if (opening_.valid()) {
        // Also once cancelled: the opening ends soon, and the window is answered till then.
        while (opening_.wait_for(PollPause) != std::future_status::ready)
            walk_.ProcessPendingEvents();
        opened_ = opening_.get();
        cache_ = opened_.get();
    }
    if (cache_ == nullptr) return nullptr;
    const std::string warning = cache_->TakeWarning();
    if (!warning.empty()) walk_.Warning(warning);
    return cache_->Usable() ? cache_ : nullptr;
}

// The every-file way: each file read whole as the walk meets it, rows in the
// order its sort leaves them.
ScanOutcome ScanPipeline::ReadEveryFile(const std::vector<std::string>& folders,
                                        CandidateLists& lists, ScanResult& result) {
    {
        FileJobPool pool(FileThreads());
        pool.UseCache(WorkingCache());
        WalkFolders(folders, lists, pool, WalkMode::ReadEveryFile);
    }
    const bool cancelled = !walk_.ScanRunning();
    ProofAfterCancel uncancelled(walk_);
    FileComparer comparer(lists, cancelled ? uncancelled : walk_, opener_, false);
    if (ChecksumCache* cache = WorkingCache()) comparer.UseCache(*cache, {});
    ProofClasses classes;
    const std::vector<std::uint32_t> records = EveryRecord(lists);
    const bool proven = comparer.ProveContents(records, classes);
    SetApartStackedViews(lists, records, classes);
    ListDuplicates(lists, classes, grouping_, result);
    return cancelled || !proven ? ScanOutcome::Partial : ScanOutcome::Complete;
}

// List (size and dates from a stat), keep the sizes several files share, split those by
// their first and last blocks, read what is left whole, group.
ScanOutcome ScanPipeline::ReadWhatCanBeDuplicate(const std::vector<std::string>& folders,
                                                 CandidateLists& lists, ScanResult& result) {
    bool cold = false;
    {
        // No thread until the listing looks cold.
        FileJobPool pool(0, ColdReadThreads, false, FileJobPool::Warming::EntriesOnly);
        WalkFolders(folders, lists, pool, WalkMode::ListOnly);
        cold = pool.ListingCold();
    }
    if (!walk_.ScanRunning()) return ScanOutcome::NothingCompared;
    bool complete = true;
    ProofClasses classes;
    std::vector<std::uint32_t> read;
    {
        // The sets, the cache's entries and the reading threads go before the rows come.
        std::vector<CandidateSet> sets = SetsBySize(lists);
        GiveBackFreeMemory();  // each stage's work space goes once its sets are handed on
        FileComparer comparer(lists, walk_, opener_, cold);
        if (ChecksumCache* cache = WorkingCache()) comparer.UseCache(*cache, sets);
        if (!comparer.CompareEnds(sets)) return ScanOutcome::Partial;
        read = comparer.ReadWhole(sets, classes, complete);
    }
    if (ChecksumCache* cache = WorkingCache()) cache->Flush();  // before the rows come
    GiveBackFreeMemory();
    SetApartStackedViews(lists, read, classes);
    if (giveBackRecords_) {
        ListOrderedDuplicatesGivingBack(lists, std::move(read), classes, grouping_, result);
    } else {
        ListOrderedDuplicates(lists, std::move(read), classes, grouping_, result);
    }
    OrderCopies(result, PrioritiesFromSaved(settings_.KeepOrder), WalkedFolderPaths(folders));
    return complete ? ScanOutcome::Complete : ScanOutcome::Partial;
}

void ScanPipeline::WalkFolders(const std::vector<std::string>& folders, CandidateLists& lists,
                               FileJobPool& pool, WalkMode mode) {
    FolderWalker walker(settings_, lists, walk_, &pool, mode);
    for (std::size_t k = 0; k < folders.size(); ++k) {
        lists.SetRoot(static_cast<std::uint32_t>(k));
        // Walked, shown and later removed from under the one path that reaches it without a
        // link: removal refuses any path that goes through one.
        if (const std::optional<std::string> real = RealFolderPath(folders[k])) {
            walker.ScanFolder(*real);
        } else {
            walk_.FolderMissing(folders[k]);
        }
    }
}

}  // namespace vz
