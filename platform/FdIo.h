#pragma once
// Reads and writes on an open descriptor that carry on when a signal interrupts them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vz {

// Bytes read, 0 at the end, -1 on an error (errno set).
std::ptrdiff_t ReadSome(int fd, void* buffer, std::size_t count);
std::ptrdiff_t ReadSomeAt(int fd, void* buffer, std::size_t count, std::int64_t offset);  // pread
// Reads until `count` bytes are in or the file ends: the bytes read (fewer at the end), or -1
// on an error (errno set).
std::ptrdiff_t ReadAllAt(int fd, void* buffer, std::size_t count, std::int64_t offset);
// The same without waiting for the disk: -1 with EAGAIN when the first byte is not in the page
// cache, fewer bytes when only some are. Where the system cannot say, it waits like ReadSomeAt.
std::ptrdiff_t ReadCachedAt(int fd, void* buffer, std::size_t count, std::int64_t offset);
// False when the descriptor took fewer bytes than given.
bool WriteAll(int fd, const std::string& data);

}  // namespace vz
