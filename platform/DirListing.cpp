/*
 * Asks stat about paths and gives back a stamp to compare later, or a yes or no. RealFolderPath
 * resolves a path first and then asks FolderExists, which is StatFolder with the stamp thrown
 * away.
 */
#include "platform/DirListing.h"

#include <sys/stat.h>

#include <cstdlib>

namespace vz {

FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    stamp.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    stamp.ctimeSec = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    stamp.ctimeNsec = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    return stamp;
}

bool StatFolder(const std::string& path, FileStamp& stamp) {
    struct stat st;
    // The stamp is written only after both tests, so on false the caller's stamp keeps its old
    // value.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    stamp = StampOf(st);
    return true;
}

std::optional<std::string> RealFolderPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string resolved(real);
    // Given a null buffer, realpath allocates the result with malloc, so it is copied and then
    // freed here.
    std::free(real);
    if (!FolderExists(resolved)) return std::nullopt;
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a/b" gives "/a", "/a" gives "/", and "a/" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool FolderExists(const std::string& path) {
    FileStamp ignored;
    return StatFolder(path, ignored);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vz
