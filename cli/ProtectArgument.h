#pragma once
// The folder a --protect option names, as both tools take it.
#include <string>

#include "platform/FolderIdentity.h"

namespace vz {

struct ProtectArgument {
    std::string path;  // real, for what the tools print
    FolderIdentity folder;
};

// Empty when `path` names a folder (links followed), else what is wrong with it, unescaped:
// a folder that cannot be looked at could protect nothing, so it is refused too.
std::string ReadProtectArgument(const std::string& path, ProtectArgument& argument);

}  // namespace vz
