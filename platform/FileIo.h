#pragma once
// Reading the files a scan finds, and where the running program lives.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DirListing.h"

namespace vz {

// A file opened for reading. Regular files only; links are not followed and FIFOs never block.
// Nothing on Linux denies other writers, so a change of size or mtime while the file was open
// is what marks it as written to (Changed()).
constexpr int NotRegularFile = -1;

// Who besides root may rename or create entries in a folder: only the user running the
// program, or others too (then one of them could put a FIFO or device in a file's place).
enum class FolderWriters { OwnerOnly, Others };
FolderWriters WritersOf(const struct stat& folder);
FolderWriters WritersOf(int folderFd);  // Others when it cannot be told

// No write permission bit for anyone: the owner's mark that the file is to be kept as it is.
bool HasNoWriteBit(const struct stat& st);

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() { Close(); }

    bool Open(const std::string& path);
    // `name` inside the open folder `folderFd`, refusing a link and anything but a regular
    // file: 0, NotRegularFile, or the errno of the call that failed. In a folder others may
    // change, nothing but a regular file is ever opened, even when a name is swapped meanwhile.
    int OpenAt(int folderFd, const char* name, FolderWriters writers = FolderWriters::Others);
    // Bytes read, 0 at the end, -1 on a read error.
    std::ptrdiff_t Read(void* buffer, std::size_t count);
    std::ptrdiff_t ReadAt(void* buffer, std::size_t count, std::int64_t offset);  // pread
    std::ptrdiff_t ReadCachedAt(void* buffer, std::size_t count, std::int64_t offset);
    // lseek SEEK_DATA: where the data at or after `offset` begins; INT64_MAX when only a
    // hole follows; `offset` itself when the file system cannot say.
    std::int64_t NextData(std::int64_t offset) const;
    bool Changed() const;  // size or mtime differ from the moment of opening
    const FileStamp& Stamp() const { return stamp_; }
    int Fd() const { return fd_; }
    void Close();

private:
    int fd_ = -1;
    FileStamp stamp_;
};

// Full path of the running executable.
std::string ExecutablePath();

}  // namespace vz
