#pragma once
// A folder known by what it is, not by how a path spells it: "//", "/./", a bind mount or a
// link all reach the same device and inode.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace vz {

struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderIdentity& o) const {
        return device == o.device && inode == o.inode;
    }
    bool operator!=(const FolderIdentity& o) const { return !(*this == o); }
};

FolderIdentity IdentityOf(const struct stat& st);

// The folder `path` names, links followed; 0, ENOTDIR when it is no folder, or the errno.
int IdentifyFolder(const std::string& path, FolderIdentity& folder);

}  // namespace vz
