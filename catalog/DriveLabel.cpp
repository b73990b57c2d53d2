/*
 * Names a folder's drive by looking through the system's label links, then its UUID links, for one
 * that leads to the block device holding the folder.
 */
#include "catalog/DriveLabel.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

namespace vz {

namespace {

// The name in `links` of the block device `device`.
std::optional<std::string> LinkToDevice(const std::string& links, dev_t device) {
    DIR* dir = ::opendir(links.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // stat follows the link to the device node, whose own number is st_rdev; its st_dev would
        // be that of the file system holding the node.
        if (::stat((links + '/' + name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == device) {
            found = name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::string DriveLabel(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return folder;
    for (const char* links : {"/dev/disk/by-label", "/dev/disk/by-uuid"}) {
        if (std::optional<std::string> name = LinkToDevice(links, st.st_dev)) return *name;
    }
    // A folder on tmpfs, for example, has no block device to match.
    return folder;
}

}  // namespace vz
