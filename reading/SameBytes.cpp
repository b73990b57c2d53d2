/*
 * Walks two files by offset, jumping over ranges where neither has data and comparing the rest
 * block by block, until a difference, a failure, a stop or the end.
 */
#include "reading/SameBytes.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace vz {

namespace {

constexpr std::int64_t BlockSize = 256 * 1024;

bool ReadFully(ReadOnlyFile& file, unsigned char* data, std::int64_t count, std::int64_t offset,
               int& error) {
    std::int64_t got = 0;
    while (got < count) {
        const std::ptrdiff_t n =
            file.ReadAt(data + got, static_cast<std::size_t>(count - got), offset + got);
        if (n < 0) error = errno;
        // An early end of file leaves `error` as it was, so CompareBytes fails with 0.
        if (n <= 0) return false;
        got += n;
    }
    return true;
}

}  // namespace

Comparison CompareBytes(ReadOnlyFile& a, ReadOnlyFile& b, std::int64_t size, int& error,
                        const KeepReadingFunction& keepReading,
                        const std::function<void(std::int64_t)>& compared) {
    thread_local std::vector<unsigned char> bufferA(BlockSize), bufferB(BlockSize);
    error = 0;
    std::int64_t offset = 0;
    while (offset < size) {
        // A hole reads as zeros: where both files have one, there is nothing to compare.
        const std::int64_t data = std::min(a.NextData(offset), b.NextData(offset));
        if (data >= size) break;
        // Moves to the nearer data and asks again from there.
        if (data > offset) {
            offset = data;
            continue;
        }
        // The last block may be short: 600 KiB without holes is compared as 256, 256 and 88 KiB.
        const std::int64_t count = std::min(BlockSize, size - offset);
        if (!ReadFully(a, bufferA.data(), count, offset, error) ||
            !ReadFully(b, bufferB.data(), count, offset, error))
            return Comparison::Failed;
        if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(count)) != 0)
            return Comparison::Differ;
        offset += count;
        if (compared) compared(count);
        // Asked after the last block too, so even a finished comparison can end as Stopped.
        if (keepReading && !keepReading()) return Comparison::Stopped;
    }
    // Checked after the last read, so that a change during the comparison is not reported as Same.
    if (a.Changed() || b.Changed()) return Comparison::Failed;
    return Comparison::Same;
}

}  // namespace vz
