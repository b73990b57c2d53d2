/*
 * Wraps the read and write system calls so that callers see neither EINTR nor, in the two "All"
 * functions, a transfer cut short midway. RetriedOnSignal repeats a single call, and the loops in
 * ReadAllAt and WriteAll add up what each call moved.
 */
#include "platform/FdIo.h"

#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vz {

namespace {

// A read or write that a signal handler interrupted before it moved a byte is tried again.
template <typename Call>
std::ptrdiff_t RetriedOnSignal(Call call) {
    for (;;) {
        const ssize_t n = call();
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

std::ptrdiff_t ReadSome(int fd, void* buffer, std::size_t count) {
    return RetriedOnSignal([&] { return ::read(fd, buffer, count); });
}

std::ptrdiff_t ReadSomeAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    return RetriedOnSignal([&] { return ::pread(fd, buffer, count, static_cast<off_t>(offset)); });
}

std::ptrdiff_t ReadAllAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    // With count 100 and 60 bytes left in the file, the first pass gets 60, the next gets 0 and
    // ends the loop, and 60 is returned. An error after a partial read still gives -1.
    while (got < count) {
        const std::ptrdiff_t n =
            ReadSomeAt(fd, bytes + got, count - got, offset + static_cast<std::int64_t>(got));
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t ReadCachedAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    // Shared by all descriptors and threads and never cleared: after one refusal every later call
    // goes straight to ReadSomeAt.
    static std::atomic<bool> refused{false};  // a kernel or file system without RWF_NOWAIT
    if (refused) return ReadSomeAt(fd, buffer, count, offset);
    iovec part{buffer, count};
    const std::ptrdiff_t n = RetriedOnSignal(
        [&] { return ::preadv2(fd, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT); });
    if (n < 0 && (errno == EOPNOTSUPP || errno == EINVAL)) {
        refused = true;
        return ReadSomeAt(fd, buffer, count, offset);
    }
    // EAGAIN comes through here as -1, so the caller can tell "not cached" from the end of the
    // file.
    return n;
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const std::ptrdiff_t n =
            RetriedOnSignal([&] { return ::write(fd, data.data() + done, data.size() - done); });
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vz
