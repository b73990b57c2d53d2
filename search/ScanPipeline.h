#pragma once
// The whole search in two stages: walk the listed folders into candidate records, then group
// equal records into a scan result.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "cache/ChecksumCache.h"
#include "compare/RecordedFile.h"
#include "grouping/ListDuplicates.h"
#include "results/ScanResult.h"
#include "walk/CandidateLists.h"
#include "walk/ScanFolder.h"
#include "walk/ScanSettings.h"

namespace vz {

class FileJobPool;

// How a scan ended: every listed file compared; cancelled before anything was compared (no
// row); or cancelled while reading, the rows being the groups whose files were all read.
enum class ScanOutcome { Complete, NothingCompared, Partial };

// The folders as the walk goes through them, without links: the paths a result's files are
// under, in the folder list's order.
std::vector<std::string> WalkedFolderPaths(const std::vector<std::string>& folders);

class ScanPipeline {
public:
    // The caller keeps the settings alive and unchanged until Run returns (the window hands
    // its scan a copy).
    ScanPipeline(const ScanSettings& settings, ScanObserver& walk, GroupingObserver& grouping,
                 FileOpener& opener = SystemFileOpener())
        : settings_(settings), walk_(walk), grouping_(grouping), opener_(opener) {}

    // Groups are added to `result` one after another, while the caller may show them; then
    // each group's copies are put in the order of the settings' keep priorities (the first
    // stays), which may move rows already shown. In the every-file mode a cancelled walk
    // still has its records grouped, and the groups keep the order earlier versions gave.
    ScanOutcome Run(const std::vector<std::string>& folders, CandidateLists& lists,
                    ScanResult& result);

    // Checksums of files unchanged since an earlier scan are taken from `cache` rather than
    // read; none (the default) reads every file it compares.
    void UseCache(ChecksumCache* cache) { cache_ = cache; }
    // The same with a cache still being opened (OpenChecksumCacheAside): the scan waits for it
    // where it first needs it, letting its observer answer events meanwhile.
    void UseCache(std::future<std::unique_ptr<ChecksumCache>> opening);

    // For a caller that shows no row before the end: in the size-first way the records are
    // given back while the rows are made, which then come all at once, and the lists are left
    // empty.
    void GiveBackRecords() { giveBackRecords_ = true; }

private:
    ScanOutcome ReadEveryFile(const std::vector<std::string>& folders, CandidateLists& lists,
                              ScanResult& result);
    ScanOutcome ReadWhatCanBeDuplicate(const std::vector<std::string>& folders,
                                       CandidateLists& lists, ScanResult& result);
    void WalkFolders(const std::vector<std::string>& folders, CandidateLists& lists,
                     FileJobPool& pool, WalkMode mode);
    // The cache while it works, having said why it no longer does.
    ChecksumCache* WorkingCache();

    const ScanSettings& settings_;
    ScanObserver& walk_;
    GroupingObserver& grouping_;
    FileOpener& opener_;
    ChecksumCache* cache_ = nullptr;
    std::future<std::unique_ptr<ChecksumCache>> opening_;
    std::unique_ptr<ChecksumCache> opened_;
    bool giveBackRecords_ = false;
};

}  // namespace vz
