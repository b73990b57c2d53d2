#include "platform/ContentSharing.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace vz {

int LinkEntry(const FolderHandle& from, const std::string& name, const FolderHandle& to,
              const std::string& newName) {
    // No AT_SYMLINK_FOLLOW: a link put in the file's place is linked as itself.
    if (::linkat(from.Fd(), name.c_str(), to.Fd(), newName.c_str(), 0) == 0) return 0;
    return errno;
}

int ReflinkContents(int source, int reflink) {
    return ::ioctl(reflink, FICLONE, source) == 0 ? 0 : errno;
}

bool CannotReflink(int error) {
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
