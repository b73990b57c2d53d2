#pragma once
// The temporary name a checked file waits under, in its own folder, while its kept copy is
// compared. Out of its name, the file cannot be taken for a kept copy by another remover.
#include <cstdint>
#include <string>

#include "platform/FolderHandle.h"

namespace vz {

// "." + the name, cut to fit a folder entry, + ".vevizodav-" + `nonce` as 8 hex digits.
std::string SetAsideName(const std::string& name, std::uint32_t nonce);

// A set-aside name for `name` with a fresh nonce; whether it is free is for the caller to find.
std::string FreshSetAsideName(const std::string& name);

// Renames entry `name` of `folder` to a set-aside name nothing else holds. 0 with
// `asideName` set, or the errno of the move.
int MoveAsideInFolder(const FolderHandle& folder, const std::string& name, std::string& asideName);

// Links entry `name` of `from` into `to` under a fresh set-aside name of `forName`. 0 with
// `newName` set, or the errno of the link.
int LinkUnderFreshName(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                       const std::string& forName, std::string& newName);

// Makes a new file in `to` under a fresh set-aside name of `forName` that shares every block of
// the open file `source` (FICLONE). 0 with `newName` set and `reflink` open for writing, or the
// errno of the step that failed; then no new name is left behind.
int ReflinkUnderFreshName(int source, const FolderHandle& to, const std::string& forName,
                          std::string& newName, UniqueFd& reflink);

}  // namespace vz
