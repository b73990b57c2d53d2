#pragma once
// Folders that are copies of others, found from a scan's file groups without reading again.
// A folder is a copy of another when both hold the same files at the same relative paths with
// the same contents, sub-folders included; it is inside another when every file under it has
// a copy somewhere under the other, whatever the names and layout, the other holding more or
// not. Only a folder whose every file the scan listed can be either: one with a file the
// filters left out, a second hard link, a symbolic link or anything but files and folders
// could take something along that has no copy. An empty file is a copy of an empty file of
// the same name. Only the topmost such folders are listed.
#include <cstdint>
#include <string>
#include <vector>

#include "results/FolderCensus.h"
#include "results/KeepPriorities.h"
#include "results/ScanResult.h"

namespace vz {

enum class FolderRelation { Kept, Copy, Inside };

struct FolderMember {
    std::string path;  // ends with '/'
    FolderRelation relation = FolderRelation::Kept;
    bool checked = false;
    std::uint64_t bytes = 0;
    std::uint32_t files = 0;  // empty ones too
    // Why it may not be checked, as the window's row says; empty when it may be.
    std::string notOffered;
};

// The kept folder first.
struct FolderGroup {
    std::vector<FolderMember> members;
    std::uint64_t BytesToFree() const;
};

// "kept", "copy", "inside".
const char* RelationWord(FolderRelation relation);

// The folder that stays in a copy group is chosen by `priorities` as a file would be (a
// protected one first, then `listedFolders`' order, ...); in an inside group it is the folder
// the others are inside. A folder that is kept anywhere, holds or lies inside a kept folder,
// holds a protected file or is protected, is never checked. Groups by space to free, largest
// first.
std::vector<FolderGroup> FindFolderGroups(const ScanResult& result, const FolderCensus& census,
                                          const KeepPriorities& priorities,
                                          const std::vector<std::string>& listedFolders);

}  // namespace vz
