#pragma once
// Removing a checked folder of a folder group: each of its files goes as a checked file does,
// verified byte for byte against its counterpart in the folder that stays, through the same
// acts; then the folders it left empty, itself last. A file without a proven counterpart
// stays, and so does every folder holding it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "removal/CopyAct.h"
#include "removal/FileRemoval.h"
#include "removal/LinkOps.h"
#include "results/FolderCensus.h"
#include "results/FolderGroups.h"
#include "results/ScanResult.h"

namespace vz {

constexpr std::uint32_t NotListed = 0xffffffffu;

struct FolderFile {
    GroupMember file;         // checked
    GroupMember counterpart;  // unchecked, under the folder that stays
    // In the scan's result, when there (an empty file is not).
    std::uint32_t listed = NotListed, counterpartListed = NotListed;
};

struct CheckedFolder {
    std::string path;  // ends with '/'
    std::string kept;  // the folder that stays, ends with '/'
    std::vector<FolderFile> files;
    std::vector<std::string> folders;  // it and its sub-folders as walked, each ending with '/'
    std::uint32_t walkedFiles = 0;     // regular files under it as the walk counted them
    std::uint64_t listedBytes = 0;     // of its files in the scan's groups
    bool whole = true;                 // nothing under it but files and folders, as walked
    std::string refusal;               // why it is kept whole, when it is
};

// The checked folders of `groups`, each file under one paired with a copy of it under the
// group's kept folder: the one at the same relative path when there is one, else any; an
// empty file with an empty file of the same name. `census` is the walk's of `result`. With
// `recorded`, each checked file must still be as the scan saw it.
std::vector<CheckedFolder> PlanFolderRemoval(const ScanResult& result, const FolderCensus& census,
                                             const std::vector<FolderGroup>& groups, bool recorded);

struct FolderOutcome {
    std::vector<std::pair<std::string, ActResult>> files;  // each file acted on
    std::vector<std::string> pruned;  // folders removed (or that would be), innermost first
    // Files found under it that had no proven copy to be compared with, left as they were.
    std::vector<std::string> unproven;
    bool gone = false;   // the folder itself went (or would)
    std::string reason;  // why it stayed
};

// One outcome per folder, in order. A replacement leaves every folder in place, each file
// then sharing its counterpart's content.
std::vector<FolderOutcome> ActOnCheckedFolders(const std::vector<CheckedFolder>& folders,
                                               const ActRequest& request, RemovalOps& removing,
                                               LinkOps& linking);

}  // namespace vz
