#include "search/ScanPipeline.h"

#include <thread>

#include "platform/DirListing.h"
#include "search/FileJobs.h"

namespace vz {

ScanOutcome ScanPipeline::Run(const std::vector<std::string>& folders, CandidateLists& lists) {
    WalkFolders(folders, lists);
    const bool cancelled = !walk_.ScanRunning();
    GroupRows(lists);
    return cancelled ? ScanOutcome::Partial : ScanOutcome::Complete;
}

namespace {

// With the walk's own thread, small files are read on every core. More threads than cores
// cost more in waking each other than they gain on a warm cache.
unsigned FileThreads() {
    const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
    return cores > 2 ? cores - 1 : 1;
}

}  // namespace

void ScanPipeline::WalkFolders(const std::vector<std::string>& folders, CandidateLists& lists) {
    FileJobPool pool(FileThreads());
    FolderWalker walker(settings_, lists, walk_, &pool);
    for (const std::string& folder : folders) {
        // Walked, shown and later removed from under the one path that reaches it without a
        // link: removal refuses any path that goes through one.
        if (const std::optional<std::string> real = RealFolderPath(folder)) {
            walker.ScanFolder(*real);
        } else {
            walk_.FolderMissing(folder);
        }
    }
}

void ScanPipeline::GroupRows(CandidateLists& lists) {
    ListDuplicates(lists, grouping_, format_);
}

}  // namespace vz
