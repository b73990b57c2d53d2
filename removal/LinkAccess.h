#pragma once
// A hard link hands the checked file's path to the unchecked copy's inode, and with it that
// file's owner, group, permissions, ACL and attributes. So a checked file is linked only to a
// copy that already grants the same access, and never when either is set-user-ID or
// set-group-ID: linking one would let a user rewrite a path another trusts, or run a
// program as its owner from where it was never put.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/FileAttributes.h"

namespace vz {

// Why `file` may not become a hard link to `copy`; "" when it may. `anyOwner` lets owner,
// group, permissions and ACL differ, but never a set-user-ID or set-group-ID file.
std::string HardLinkRefusal(const FileAccess& copy, const FileAccess& file, bool anyOwner);

// What a replacement by hard links would keep for the files' access, found before asking.
struct LinkAccessPreview {
    int kept = 0;               // checked files it would keep
    int keptAnyOwner = 0;       // of those, the ones kept even for any owner
    std::vector<uid_t> owners;  // both sides of the others, ascending, each once

    void Note(const FileAccess& copy, const FileAccess& file);
};

}  // namespace vz
