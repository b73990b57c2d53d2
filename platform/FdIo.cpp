#include "platform/FdIo.h"

#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vz {

std::ptrdiff_t ReadSome(int fd, void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::ptrdiff_t ReadSomeAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::ptrdiff_t ReadCachedAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    static std::atomic<bool> refused{false};  // a kernel or file system without RWF_NOWAIT
    if (refused) return ReadSomeAt(fd, buffer, count, offset);
    iovec part{buffer, count};
    for (;;) {
        const ssize_t n = ::preadv2(fd, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
        if (n >= 0 || errno == EAGAIN) return n;
        if (errno == EOPNOTSUPP || errno == EINVAL) {
            refused = true;
            return ReadSomeAt(fd, buffer, count, offset);
        }
        if (errno != EINTR) return n;
    }
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vz
