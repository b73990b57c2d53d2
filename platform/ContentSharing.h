#pragma once
// The calls that let two names share one content: a second name for a file (a hard link), a
// new file sharing a file's blocks (a clone), and the swap of two names in one step, so that a
// name replaced this way never goes missing. New names are the set-aside names of the name
// they will replace, in its folder, and never take a name that is in use.
#include <sys/stat.h>

#include <string>

#include "platform/FolderHandle.h"

namespace vz {

// Links entry `name` of `from` into `to` under a fresh set-aside name of `forName`. 0 with
// `newName` set, or the errno of the link.
int LinkUnderFreshName(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                       const std::string& forName, std::string& newName);

// Makes a new file in `to` under a fresh set-aside name of `forName` that shares every block of
// the open file `source` (FICLONE). 0 with `newName` set and `clone` open for writing, or the
// errno of the step that failed; then no new name is left behind.
int CloneUnderFreshName(int source, const FolderHandle& to, const std::string& forName,
                        std::string& newName, UniqueFd& clone);

// True for the errors of a file system that cannot clone.
bool CannotClone(int error);

// Gives the open file `fd` the owner, the permission bits and the access and modification
// times of `from`. 0, or the errno of the first call that failed.
int TakeOwnerModeAndTimes(int fd, const struct stat& from);

// Entries `a` and `b` of `folder` trade places in one step (renameat2 RENAME_EXCHANGE).
int ExchangeEntries(const FolderHandle& folder, const std::string& a, const std::string& b);

}  // namespace vz
