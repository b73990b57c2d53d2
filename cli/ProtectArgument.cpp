/*
 * Looks up the folder of a --protect option at once, and gives its identity and real path, or a
 * sentence on what is wrong.
 */
#include "cli/ProtectArgument.h"

#include <cerrno>
#include <cstring>

#include "platform/DirListing.h"

namespace vz {

std::string ReadProtectArgument(const std::string& path, ProtectArgument& argument) {
    const int error = IdentifyFolder(path, argument.folder);
    if (error == ENOENT || error == ENOTDIR) return "--protect needs a folder, not '" + path + "'";
    if (error != 0) return "--protect cannot look at '" + path + "': " + std::strerror(error);
    // When the real path cannot be found, the path as given is shown.
    argument.path = RealFolderPath(path).value_or(path);
    return "";
}

}  // namespace vz
