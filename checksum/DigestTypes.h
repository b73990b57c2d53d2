#pragma once
// The small types the file digest and its readers pass between them; this header includes
// nothing of the program, so any of them can include it.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vz {

struct ContentHash {
    std::uint64_t low = 0, high = 0;
    bool operator==(const ContentHash& o) const { return low == o.low && high == o.high; }
    bool operator!=(const ContentHash& o) const { return !(*this == o); }
};

// Like read(2): bytes read, 0 at the end, -1 on an error.
using ReadFunction = std::function<std::ptrdiff_t(void* buffer, std::size_t count)>;
// Where the next data at or after an offset begins, like lseek(2) with SEEK_DATA: a value at
// or past the end when only a hole follows, the offset itself when the file system cannot tell.
using NextDataFunction = std::function<std::int64_t(std::int64_t offset)>;
// Asked between pieces of a long read: false stops it.
using KeepReadingFunction = std::function<bool()>;
// Like pread(2).
using ReadAtFunction =
    std::function<std::ptrdiff_t(void* buffer, std::size_t count, std::int64_t offset)>;

}  // namespace vz
