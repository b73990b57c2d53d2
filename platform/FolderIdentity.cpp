/*
 * Identifies a folder by the device and inode that stat reports; the caller's folder is left
 * untouched on any error.
 */
#include "platform/FolderIdentity.h"

#include <cerrno>

namespace vz {

FolderIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

int IdentifyFolder(const std::string& path, FolderIdentity& folder) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    folder = IdentityOf(st);
    return 0;
}

}  // namespace vz
