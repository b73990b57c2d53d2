/*
 * Opens folders one path part at a time without following links, and works on names inside an open
 * folder. UniqueFd owns a descriptor, and FolderHandle lends its number to the system calls. An
 * absolute path is split into parts, then OpenFolders walks down from the root, each handle
 * replacing the one before, and can note the identity of each folder passed. Failures come back as
 * an errno, success as 0.
 */
#include "platform/FolderHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace vz {

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int ErrorOf(int result) {
    return result == 0 ? 0 : errno;
}

// "/a//b/" gives a and b, and "/" gives no parts. A relative path, "." or ".." is refused, with
// `parts` perhaps already partly filled.
bool SplitAbsolutePath(const std::string& path, std::vector<std::string>& parts) {
    if (path.empty() || path[0] != '/') return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "." || part == "..") return false;
        if (!part.empty()) parts.push_back(std::move(part));
        start = end + 1;
    }
    return true;
}

void Record(const FolderHandle& folder, std::vector<FolderIdentity>* through) {
    struct stat st;
    if (through != nullptr && folder.StatSelf(st) == 0) through->push_back(IdentityOf(st));
}

// `through`, when given, gets each folder opened.
int OpenFolders(const std::vector<std::string>& parts, FolderHandle& folder,
                std::vector<FolderIdentity>* through = nullptr) {
    const int root = ::open("/", FolderFlags);
    if (root < 0) return errno;
    FolderHandle current{UniqueFd(root)};
    Record(current, through);
    // Each part is opened inside the folder before it, so renaming a folder already passed cannot
    // redirect the rest. For /a/b this opens "/", then a in it, then b in a.
    for (const std::string& part : parts) {
        FolderHandle next;
        if (const int error = current.OpenFolder(part, next)) return error;
        current = std::move(next);
        Record(current, through);
    }
    // Handed over only when the whole walk succeeded; on an error the caller's handle is
    // unchanged, though `through` keeps the folders passed.
    folder = std::move(current);
    return 0;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int UniqueFd::Close() {
    // The number is forgotten before close runs. Linux frees it even when close reports an error,
    // so a second close could hit a descriptor opened since.
    return fd_ < 0 ? 0 : ErrorOf(::close(Release()));
}

int FolderHandle::StatSelf(struct stat& st) const {
    return ErrorOf(::fstat(Fd(), &st));
}

int FolderHandle::Duplicate(FolderHandle& copy) const {
    // The copy shares the read position with the original, so listing the folder through one moves
    // the other.
    const int fd = ::fcntl(Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno;
    copy = FolderHandle(UniqueFd(fd));
    return 0;
}

int FolderHandle::Stat(const std::string& name, struct stat& st) const {
    return ErrorOf(::fstatat(Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW));
}

int FolderHandle::OpenFolder(const std::string& name, FolderHandle& folder) const {
    const int fd = ::openat(Fd(), name.c_str(), FolderFlags);
    if (fd < 0) return errno;
    folder = FolderHandle(UniqueFd(fd));
    return 0;
}

int FolderHandle::OpenForReading(const std::string& name, UniqueFd& file) const {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The kind of file is not
    // checked here.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::openat(Fd(), name.c_str(), flags);
    if (fd < 0) return errno;
    file.Reset(fd);
    return 0;
}

int FolderHandle::CreateNewFile(const std::string& name, mode_t mode, UniqueFd& file) const {
    // With O_EXCL an existing name, even a dangling link, gives EEXIST.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::openat(Fd(), name.c_str(), flags, mode);
    if (fd < 0) return errno;
    file.Reset(fd);
    return 0;
}

int FolderHandle::MakeFolder(const std::string& name, mode_t mode) const {
    return ErrorOf(::mkdirat(Fd(), name.c_str(), mode));
}

int FolderHandle::Unlink(const std::string& name) const {
    return ErrorOf(::unlinkat(Fd(), name.c_str(), 0));
}

int FolderHandle::RenameNoReplace(const std::string& name, const FolderHandle& to,
                                  const std::string& newName) const {
    return ErrorOf(::renameat2(Fd(), name.c_str(), to.Fd(), newName.c_str(), RENAME_NOREPLACE));
}

int FolderHandle::RenameTo(const std::string& name, const FolderHandle& to,
                           const std::string& newName) const {
    // A taken name gives EEXIST, which is returned; only EINVAL and ENOSYS reach the plain rename,
    // which would replace it.
    if (::renameat2(Fd(), name.c_str(), to.Fd(), newName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Some file systems cannot promise not to replace; the caller has made the name its own.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return ErrorOf(::renameat(Fd(), name.c_str(), to.Fd(), newName.c_str()));
}

int FolderHandle::MoveNoReplace(const std::string& name, const FolderHandle& to,
                                const std::string& newName) const {
    if (::renameat2(Fd(), name.c_str(), to.Fd(), newName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A hard link also fails with EEXIST on a taken name, so nothing is replaced here either.
    // Until the unlink the file has both names.
    if (::linkat(Fd(), name.c_str(), to.Fd(), newName.c_str(), 0) != 0) return errno;
    if (::unlinkat(Fd(), name.c_str(), 0) == 0) return 0;
    // Saved first, since undoing the link may overwrite errno.
    const int error = errno;
    ::unlinkat(to.Fd(), newName.c_str(), 0);
    return error;
}

int MountOf(const FolderHandle& folder, MountIdentity& identity) {
    struct statx sx;
    if (::statx(folder.Fd(), "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0) return errno;
    // Widened before the shift, as 32 bits cannot be shifted by 32. Major 8, minor 1 gives
    // 0x800000001.
    identity.device = (std::uint64_t{sx.stx_dev_major} << 32) | sx.stx_dev_minor;
    // A kernel that does not report mount IDs leaves the mask bit clear; 0 then stands for
    // unknown.
    identity.mount = (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0;
    return 0;
}

int StatOpenFile(int fd, struct stat& st) {
    return ErrorOf(::fstat(fd, &st));
}

ParentFolder OpenParentFolder(const std::string& absolutePath) {
    ParentFolder result;
    std::vector<std::string> parts;
    // "/" has no last part to use as a name, so it is refused here, while OpenFolderNoFollow opens
    // it as the root.
    if (!SplitAbsolutePath(absolutePath, parts) || parts.empty()) {
        result.error = EINVAL;
        return result;
    }
    result.name = parts.back();
    parts.pop_back();
    result.error = OpenFolders(parts, result.folder, &result.through);
    return result;
}

int OpenFolderNoFollow(const std::string& absolutePath, FolderHandle& folder) {
    std::vector<std::string> parts;
    if (!SplitAbsolutePath(absolutePath, parts)) return EINVAL;
    return OpenFolders(parts, folder);
}

std::vector<FolderIdentity> FoldersThrough(const std::string& absolutePath) {
    std::vector<std::string> parts;
    for (std::size_t start = 1; start <= absolutePath.size();) {
        std::size_t end = absolutePath.find('/', start);
        if (end == std::string::npos) end = absolutePath.size();
        std::string part = absolutePath.substr(start, end - start);
        // Here ".." is kept and opened like a name: /a/../b passes "/", a, "/" and b.
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    std::vector<FolderIdentity> through;
    if (absolutePath.empty() || absolutePath[0] != '/') return through;
    FolderHandle folder;
    // The error is dropped: when a part cannot be opened, the folders passed before it are still
    // returned.
    OpenFolders(parts, folder, &through);
    return through;
}

}  // namespace vz
