#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/FdIo.h"
#include "platform/UserPaths.h"

namespace vz {

namespace {

constexpr off_t SequentialHintMinSize = 1 << 20;

// O_NONBLOCK: should anything but a regular file be opened after all, the open cannot hang.
// Reads of a regular file ignore it, so it is never switched off again.
constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The process's handles as /proc shows them, kept open: a handle is then reopened with one
// name to look up, not four. -1 without /proc.
int ProcessHandles() {
    static const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder;
}

// The file behind an O_PATH handle, opened for reading through /proc. Without /proc, by its
// name again, kept only when it is still the file looked at.
int Reopen(int path, int folderFd, const char* name, const struct stat& seen, int& error) {
    char handle[16];
    std::snprintf(handle, sizeof handle, "%d", path);
    int fd = ProcessHandles() >= 0 ? ::openat(ProcessHandles(), handle, ReadFlags) : -1;
    if (fd < 0 && (ProcessHandles() < 0 || errno == ENOENT)) {
        fd = ::openat(folderFd, name, ReadFlags | O_NOFOLLOW);
        struct stat now;
        if (fd >= 0 &&
            (::fstat(fd, &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino)) {
            ::close(fd);
            error = NotRegularFile;
            return -1;
        }
    }
    if (fd < 0) error = errno;
    return fd;
}

// Where only this user (and root) may change the folder, nobody else can put a FIFO or a
// device in a file's place: the name is opened as it is and checked after.
int OpenDirectly(int folderFd, const char* name, struct stat& st, int& error) {
    const int fd = ::openat(folderFd, name, ReadFlags | O_NOFOLLOW);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : NotRegularFile;
    if (error == 0) return fd;
    ::close(fd);
    return -1;
}

// Where others may: the name is looked at without opening what it names, and only a regular
// file is then opened, through that very look (opening a device can act on it; opening a FIFO
// lets its writer go). It costs two calls more.
int OpenThroughLook(int folderFd, const char* name, struct stat& st, int& error) {
    const int path = ::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (path < 0) {
        error = errno;
        return -1;
    }
    error = ::fstat(path, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : NotRegularFile;
    const int fd = error == 0 ? Reopen(path, folderFd, name, st, error) : -1;
    ::close(path);
    return fd;
}

}  // namespace

FolderWriters WritersOf(const struct stat& folder) {
    static const uid_t user = UserId();  // the program never changes who it runs as
    const bool ownOnly = folder.st_uid == user && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    return ownOnly ? FolderWriters::OwnerOnly : FolderWriters::Others;
}

bool HasNoWriteBit(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

FolderWriters WritersOf(int folderFd) {
    struct stat st;
    return ::fstat(folderFd, &st) == 0 ? WritersOf(st) : FolderWriters::Others;
}

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    // A FIFO, socket or device is never opened: opening one can block or wake its other end.
    struct stat before;
    if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
    return OpenAt(AT_FDCWD, path.c_str()) == 0;
}

int ReadOnlyFile::OpenAt(int folderFd, const char* name, FolderWriters writers) {
    Close();
    struct stat st;
    int error = 0;
    const int fd = writers == FolderWriters::OwnerOnly ? OpenDirectly(folderFd, name, st, error)
                                                       : OpenThroughLook(folderFd, name, st, error);
    if (error != 0) return error;
    // Wider read-ahead from the disk; a small file is read in one go anyway.
    if (st.st_size >= SequentialHintMinSize) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    stamp_ = StampOf(st);
    return 0;
}

std::ptrdiff_t ReadOnlyFile::Read(void* buffer, std::size_t count) {
    return fd_ < 0 ? -1 : ReadSome(fd_, buffer, count);
}

std::ptrdiff_t ReadOnlyFile::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
    return fd_ < 0 ? -1 : ReadSomeAt(fd_, buffer, count, offset);
}

std::ptrdiff_t ReadOnlyFile::ReadCachedAt(void* buffer, std::size_t count, std::int64_t offset) {
    return fd_ < 0 ? -1 : vz::ReadCachedAt(fd_, buffer, count, offset);
}

std::int64_t ReadOnlyFile::NextData(std::int64_t offset) const {
    // Reads are all pread, so moving the shared file offset disturbs nobody.
    const off_t data = fd_ < 0 ? -1 : ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) return static_cast<std::int64_t>(data);
    return errno == ENXIO ? std::numeric_limits<std::int64_t>::max() : offset;
}

bool ReadOnlyFile::Changed() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return true;
    const FileStamp now = StampOf(st);
    return now.size != stamp_.size || now.mtimeSec != stamp_.mtimeSec ||
           now.mtimeNsec != stamp_.mtimeNsec;
}

void ReadOnlyFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string ExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace vz
