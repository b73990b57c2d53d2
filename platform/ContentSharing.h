#pragma once
// The calls that let two names share one content: a second name for a file (a hard link), a
// new file sharing a file's blocks (a clone), and the swap of two names in one step, so that a
// name replaced this way never goes missing.
#include <sys/stat.h>

#include <string>

#include "platform/FolderHandle.h"

namespace vz {

// Links entry `name` of `from` into `to` as `newName`, never replacing an entry there. 0 or
// the errno of the link.
int LinkEntry(const FolderHandle& from, const std::string& name, const FolderHandle& to,
              const std::string& newName);

// The open file `reflink` comes to share every block of the open file `source` (FICLONE). 0 or
// the errno.
int ReflinkContents(int source, int reflink);

// True for the errors of a file system that cannot clone.
bool CannotReflink(int error);

// Gives the open file `fd` the owner, the permission bits and the access and modification
// times of `from`. 0, or the errno of the first call that failed.
int TakeOwnerModeAndTimes(int fd, const struct stat& from);

// Entries `a` and `b` of `folder` trade places in one step (renameat2 RENAME_EXCHANGE).
int ExchangeEntries(const FolderHandle& folder, const std::string& a, const std::string& b);

}  // namespace vz
