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

}  // namespace vz
