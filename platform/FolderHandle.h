#pragma once
// Folders reached without following any symbolic link, and the few things done to a name
// inside one. Acting on a held folder, not on a path, means a folder renamed or swapped for
// a link after the check cannot redirect the act into another tree.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/FolderIdentity.h"

namespace vz {

// Owns a file descriptor and closes it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();
    void Reset(int fd = -1);
    int Close();  // 0 or the errno of close(): a write may fail only there

private:
    int fd_ = -1;
};

// An open folder. Names given to it are single entries of that folder, raw bytes.
// Each call returns 0 or the errno of the call that failed.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(UniqueFd fd) : fd_(std::move(fd)) {}

    bool IsOpen() const { return fd_.IsOpen(); }
    int Fd() const { return fd_.Get(); }

    int StatSelf(struct stat& st) const;
    int Duplicate(FolderHandle& copy) const;  // a descriptor of its own on the same folder
    int Stat(const std::string& name, struct stat& st) const;  // the name itself, not its target
    int OpenFolder(const std::string& name, FolderHandle& folder) const;  // refuses a link
    // Refuses a link; a FIFO opens without waiting for a writer.
    int OpenForReading(const std::string& name, UniqueFd& file) const;
    int CreateNewFile(const std::string& name, mode_t mode, UniqueFd& file) const;  // never reuses
    int MakeFolder(const std::string& name, mode_t mode) const;
    int Unlink(const std::string& name) const;
    // Never replaces; EINVAL or ENOSYS where the file system cannot promise that.
    int RenameNoReplace(const std::string& name, const FolderHandle& to,
                        const std::string& newName) const;
    // Never replaces an entry already under the new name.
    int RenameTo(const std::string& name, const FolderHandle& to, const std::string& newName) const;
    // Never replaces, even where the file system cannot rename without replacing: there the
    // entry is linked under the new name, then unlinked from the old.
    int MoveNoReplace(const std::string& name, const FolderHandle& to,
                      const std::string& newName) const;

private:
    UniqueFd fd_;
};

struct ParentFolder {
    FolderHandle folder;  // the folder holding the named entry
    std::string name;     // the last component of the path
    int error = 0;        // errno of the step that failed; 0 when the folder is open
    std::vector<FolderIdentity> through;  // each folder opened on the way, "/" first
};

// Which mount a folder is seen through: the mount's own number where the kernel tells it, so
// that two mounts of one file system (a bind mount) are told apart; else the device.
struct MountIdentity {
    std::uint64_t device = 0, mount = 0;
    bool operator!=(const MountIdentity& o) const { return device != o.device || mount != o.mount; }
};
int MountOf(const FolderHandle& folder, MountIdentity& identity);

// The file an open descriptor is on; 0 or the errno.
int StatOpenFile(int fd, struct stat& st);

// Opens each folder of an absolute path from "/" down, refusing a link at every step.
// A path with "." or ".." components is refused (EINVAL): it would not name what it shows.
ParentFolder OpenParentFolder(const std::string& absolutePath);
int OpenFolderNoFollow(const std::string& absolutePath, FolderHandle& folder);

// The folders an absolute path passes through, "/" first, each reached as above; "" and "."
// steps are none, a ".." step is taken. Ends at the first step that cannot be taken.
std::vector<FolderIdentity> FoldersThrough(const std::string& absolutePath);

}  // namespace vz
