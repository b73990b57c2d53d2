#include "platform/ContentSharing.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SetAside.h"

namespace vz {

namespace {

constexpr int MaxNameAttempts = 100;

}  // namespace

int LinkUnderFreshName(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                       const std::string& forName, std::string& newName) {
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string candidate = FreshSetAsideName(forName);
        // No AT_SYMLINK_FOLLOW: a link put in the file's place is linked as itself.
        if (::linkat(from.Fd(), name.c_str(), to.Fd(), candidate.c_str(), 0) == 0) {
            newName = candidate;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int CloneUnderFreshName(int source, const FolderHandle& to, const std::string& forName,
                        std::string& newName, UniqueFd& clone) {
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string candidate = FreshSetAsideName(forName);
        UniqueFd fd;
        const int error = to.CreateNewFile(candidate, 0600, fd);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        if (::ioctl(fd.Get(), FICLONE, source) != 0) {
            const int cloneError = errno;
            fd.Reset();
            to.Unlink(candidate);
            return cloneError;
        }
        newName = candidate;
        clone = std::move(fd);
        return 0;
    }
    return EEXIST;
}

bool CannotClone(int error) {
    return error == EOPNOTSUPP || error == ENOTTY || error == EINVAL || error == ENOSYS;
}

int TakeOwnerModeAndTimes(int fd, const struct stat& from) {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (::fchown(fd, from.st_uid, from.st_gid) != 0) return errno;
    if (::fchmod(fd, from.st_mode & 07777) != 0) return errno;
    const timespec times[2] = {from.st_atim, from.st_mtim};
    if (::futimens(fd, times) != 0) return errno;
    return 0;
}

int ExchangeEntries(const FolderHandle& folder, const std::string& a, const std::string& b) {
    if (::renameat2(folder.Fd(), a.c_str(), folder.Fd(), b.c_str(), RENAME_EXCHANGE) == 0) return 0;
    return errno;
}

}  // namespace vz
