#pragma once
// Folders a clean-up left empty. Each folder that held a removed file and holds nothing now
// (not even a hidden entry) is removed with rmdir, then its parent while that is empty too,
// but only strictly below the deepest folder the group's copies share: the copy that stays
// lies under that folder, so nothing of the user's own layout above it is ever touched.
// A folder in or under a protected folder stays, and so does a folder the user listed to scan
// and every folder above one. Each one is journaled before it goes.
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/FolderIdentity.h"

namespace vz {

class CleanupJournal;

struct FolderPruning {
    bool dryRun = false;
    std::vector<FolderIdentity> protectedFolders;
    std::vector<FolderIdentity> listedFolders;  // and those above them: see ListedAndAbove
    CleanupJournal* journal = nullptr;
    // Of a dry run: the files and folders that would have gone, so later groups see them gone.
    std::set<std::string> gone;
    std::vector<std::string> pruned;  // the folders removed (or that would be), as they go
    // Each folder's access and modification times before the clean-up touched it, which the
    // journal keeps (removing a file changes its folder's).
    std::map<std::string, std::pair<struct timespec, struct timespec>> timesBefore;
};

// Notes the times of the folders above `files`, strictly below `shared`, not noted yet.
void NoteFolderTimes(const std::vector<std::string>& files, const std::string& shared,
                     FolderPruning& pruning);

// The folders `listed` names and every folder above them, links followed, by identity.
std::vector<FolderIdentity> ListedAndAbove(const std::vector<std::string>& listed);

// The deepest folder every path lies under ("/" at least).
std::string SharedFolder(const std::vector<std::string>& paths);

// Removes (or, in a dry run, names) the folders `removed` files left empty, strictly below
// `shared`, innermost first.
std::vector<std::string> PruneEmptyFolders(const std::vector<std::string>& removed,
                                           const std::string& shared, FolderPruning& pruning);

}  // namespace vz
