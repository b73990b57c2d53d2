#include "platform/DirListing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

namespace vz {

namespace {

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::RegularFile;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
    return EntryKind::Other;
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Kinds the listing itself settles for sure, so no stat is spent on them. Regular files and
// folders are always looked at, since the walk needs their size, date and identity.
bool KindFromListing(const dirent& d, EntryKind& kind) {
    switch (d.d_type) {
        case DT_LNK:
            kind = EntryKind::SymbolicLink;
            return true;
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            kind = EntryKind::Other;
            return true;
        case DT_DIR:
            if (!IsDotOrDotDot(d.d_name)) return false;
            kind = EntryKind::Directory;
            return true;
        default:
            return false;
    }
}

}  // namespace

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

bool DirListing::FindFirst(const std::string& folder, DirEntry& entry) {
    Close();
    dir_ = opendir(folder.c_str());
    if (dir_ == nullptr) return false;
    if (ReadEntry(entry)) return true;
    Close();
    return false;
}

bool DirListing::FindNext(DirEntry& entry) {
    return dir_ != nullptr && ReadEntry(entry);
}

void DirListing::Close() {
    if (dir_ != nullptr) closedir(dir_);
    dir_ = nullptr;
}

bool DirListing::ReadEntry(DirEntry& entry) {
    const dirent* d = readdir(dir_);
    if (d == nullptr) return false;
    entry.name.assign(d->d_name);
    entry.stamp = FileStamp{};
    if (KindFromListing(*d, entry.kind)) return true;
    struct stat st;
    if (fstatat(dirfd(dir_), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.kind = EntryKind::Other;  // vanished since it was listed
        return true;
    }
    entry.kind = KindOf(st.st_mode);
    entry.stamp = StampOf(st);
    return true;
}

bool StatFolder(const std::string& path, FileStamp& stamp) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    stamp = StampOf(st);
    return true;
}

std::optional<std::string> RealFolderPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string resolved(real);
    std::free(real);
    if (!FolderExists(resolved)) return std::nullopt;
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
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

bool StatPath(const std::string& path, EntryKind& kind, FileStamp& stamp) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    kind = KindOf(st.st_mode);
    stamp = StampOf(st);
    return true;
}

}  // namespace vz
