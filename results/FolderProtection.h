#pragma once
// Which folders are protected, by what they are: a folder path is covered when a protected
// folder is among the folders it passes through, each known by device and inode. So "//",
// "/./", a bind mount of a protected folder or any other way of reaching it gives one answer,
// and /a/b covers /a/b/c but not /a/bc.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FolderIdentity.h"

namespace vz {

class FolderProtection {
public:
    void Protect(std::vector<FolderIdentity> folders);
    const std::vector<FolderIdentity>& Folders() const { return folders_; }
    bool Empty() const { return folders_.empty(); }
    bool IsProtected(const FolderIdentity& folder) const;

    // For an absolute folder path. Each folder on its way is looked at once, however many
    // paths pass it, links followed: a link to a protected folder leads into it (past the
    // longest path a call takes, the folders are opened one inside the other, and a link ends
    // the way, as it ends a removal's). A ".." step undoes none: a path that passed through a
    // protected folder stays covered. A path that cannot be followed to its end is covered
    // only by the folders on its way that can.
    bool Covers(std::string_view folderPath);

private:
    bool CoversLongPath(std::string_view folderPath) const;

    std::vector<FolderIdentity> folders_;
    // By each folder on the way, spelled without "//" and "/./": covered, or not.
    std::unordered_map<std::string, bool> seen_;
};

// The identities of `paths`, links followed; a path that names no folder is left out.
std::vector<FolderIdentity> IdentitiesOf(const std::vector<std::string>& paths);

}  // namespace vz
