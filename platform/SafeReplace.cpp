/*
 * Replaces a file in one step: the new bytes go to a temporary file in the same folder, are
 * flushed, and are renamed over the old name, so a reader opening it finds either the old contents
 * or the new. When a step up to the rename fails, the temporary file is unlinked and the old one
 * stays. Reading takes a regular file whole and tells a missing file from one that cannot be read.
 */
#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/DirListing.h"
#include "platform/FdIo.h"

namespace vz {

namespace {

// The same folder keeps the later rename within one file system. In process 42, "/a/b.ini" first
// gives "/a/.b.ini.tmp42-0"; the counter keeps threads apart and moves past leftover names.
int CreateTempBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + name + ".tmp" + std::to_string(getpid()) + "-" +
                   std::to_string(counter++);
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Reads errno, so it is called right after the call that failed.
bool Fail(std::string* error, const char* step) {
    if (error != nullptr) *error = std::string(step) + ": " + std::strerror(errno);
    return false;
}

bool WriteTemp(int fd, const std::string& bytes, const struct stat* keepFrom, std::string* error) {
    if (keepFrom != nullptr) {
        // Only a privileged process can hand the file back to its owner; others keep it.
        [[maybe_unused]] const int owned = fchown(fd, keepFrom->st_uid, keepFrom->st_gid);
        // Comes after fchown, which may clear the set-user-ID and set-group-ID bits.
        if (fchmod(fd, keepFrom->st_mode & 07777) != 0) return Fail(error, "cannot set the mode");
    }
    if (!WriteAll(fd, bytes)) return Fail(error, "cannot write");
    // Must precede the rename, or a crash could leave the name on a file whose data never reached
    // the disk.
    if (fsync(fd) != 0) return Fail(error, "cannot flush to disk");
    return true;
}

// The rename itself must reach the disk too, or a crash could bring the old name back.
void SyncFolderOf(const std::string& path) {
    const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

}  // namespace

WholeFileRead ReadWholeFile(const std::string& path, std::string& content, struct stat& st) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the regular-file check
    // could refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? WholeFileRead::Missing : WholeFileRead::Failed;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const std::ptrdiff_t n = ReadSome(fd, buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // Appends, so the caller passes an empty string; after a failure it may hold part of the
        // file.
        content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok ? WholeFileRead::Ok : WholeFileRead::Failed;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes,
                         const struct stat* keepFrom, std::string* error) {
    std::string tempPath;
    const int fd = CreateTempBeside(path, tempPath);
    if (fd < 0) return Fail(error, "cannot create a temporary file");
    bool ok = WriteTemp(fd, bytes, keepFrom, error);
    // The descriptor is closed even after a failed write, and the first error is the one kept.
    if (close(fd) != 0 && ok) ok = Fail(error, "cannot write");
    if (ok && rename(tempPath.c_str(), path.c_str()) != 0) ok = Fail(error, "cannot rename");
    if (!ok) {
        unlink(tempPath.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string* error) {
    struct stat st {};
    // lstat does not follow a link, so a link's mode is not copied and the rename replaces the
    // link itself.
    const bool keep = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return ReplaceFileContents(path, bytes, keep ? &st : nullptr, error);
}

}  // namespace vz
