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
        if (FolderExists(folder)) {
            walker.ScanFolder(folder);
        } else {
            walk_.FolderMissing(folder);
        }
    }
}

void ScanPipeline::GroupRows(CandidateLists& lists) {
    ListDuplicates(lists, grouping_, format_);
}

}  // namespace vz
