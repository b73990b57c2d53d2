#include "search/ScanPipeline.h"

#include "platform/DirListing.h"

namespace vz {

void ScanPipeline::Run(const std::vector<std::string>& folders, CandidateLists& lists) {
    WalkFolders(folders, lists);
    GroupRows(lists);
}

void ScanPipeline::WalkFolders(const std::vector<std::string>& folders, CandidateLists& lists) {
    FolderWalker walker(settings_, lists, walk_);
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
