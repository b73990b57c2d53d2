#include "search/ScanPipeline.h"

#include <thread>

#include "platform/DirListing.h"
#include "search/CandidateSets.h"
#include "search/CompareFiles.h"
#include "search/FileJobs.h"
#include "search/OrderedGroups.h"

namespace vz {

namespace {

// With the walk's own thread, small files are read on every core. More threads than cores
// cost more in waking each other than they gain on a warm cache.
unsigned FileThreads() {
    const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
    return cores > 2 ? cores - 1 : 1;
}

}  // namespace

ScanOutcome ScanPipeline::Run(const std::vector<std::string>& folders, CandidateLists& lists) {
    return settings_.ReadAll ? ReadEveryFile(folders, lists)
                             : ReadWhatCanBeDuplicate(folders, lists);
}

// The original program's way: every file read whole as the walk meets it, rows in the
// order its sort leaves them.
ScanOutcome ScanPipeline::ReadEveryFile(const std::vector<std::string>& folders,
                                        CandidateLists& lists) {
    {
        FileJobPool pool(FileThreads());
        WalkFolders(folders, lists, pool, WalkMode::ReadEveryFile);
    }
    const bool cancelled = !walk_.ScanRunning();
    ListDuplicates(lists, grouping_, format_);
    return cancelled ? ScanOutcome::Partial : ScanOutcome::Complete;
}

// List (size and dates from a stat), keep the sizes several files share, split those by
// their first and last blocks, read what is left whole, group.
ScanOutcome ScanPipeline::ReadWhatCanBeDuplicate(const std::vector<std::string>& folders,
                                                 CandidateLists& lists) {
    bool cold = false;
    {
        // No thread until the listing looks cold.
        FileJobPool pool(0, ColdReadThreads, false, FileJobPool::Warming::EntriesOnly);
        cold = WalkFolders(folders, lists, pool, WalkMode::ListOnly);
    }
    if (!walk_.ScanRunning()) return ScanOutcome::NothingCompared;
    std::vector<CandidateSet> sets = SetsBySize(lists);
    FileComparer comparer(lists, walk_, opener_, cold);
    if (!comparer.CompareEnds(sets)) return ScanOutcome::Partial;
    bool complete = true;
    std::vector<std::uint32_t> read = comparer.ReadWhole(sets, complete);
    ListOrderedDuplicates(lists, std::move(read), grouping_, format_);
    return complete ? ScanOutcome::Complete : ScanOutcome::Partial;
}

bool ScanPipeline::WalkFolders(const std::vector<std::string>& folders, CandidateLists& lists,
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
    return walker.ListingCold();
}

}  // namespace vz
