#include "reading/ContentComparison.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FdIo.h"
#include "platform/FolderHandle.h"
#include "reading/AlignedBuffer.h"

namespace vz {

namespace {

constexpr std::int64_t CompareBlock = 256 * 1024;

// A stretch of one file that is all data or all hole, up to `end`.
struct Extent {
    bool data = true;
    std::int64_t end = 0;
};

// What lies at `offset`. Where the file system cannot tell data from holes, it is all data.
Extent ExtentAt(int fd, std::int64_t offset, std::int64_t size) {
    const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) return {errno != ENXIO, size};
    if (data > offset) return {false, std::min<std::int64_t>(data, size)};
    const off_t hole = ::lseek(fd, static_cast<off_t>(offset), SEEK_HOLE);
    if (hole <= offset) return {true, size};
    return {true, std::min<std::int64_t>(hole, size)};
}

// False when a read fails (`error` gets why) or meets the end early (the file shrank).
bool ReadFully(int fd, unsigned char* buffer, std::int64_t count, std::int64_t offset, int& error) {
    const std::ptrdiff_t got = ReadAllAt(fd, buffer, static_cast<std::size_t>(count), offset);
    if (got < 0) error = errno;
    return got == count;
}

// The buffers are kept: fresh ones for each of many small files cost more than reading them.
unsigned char* BufferA() {
    thread_local AlignedBuffer buffer(static_cast<std::size_t>(CompareBlock));
    return buffer.Data();
}
unsigned char* BufferB() {
    thread_local AlignedBuffer buffer(static_cast<std::size_t>(CompareBlock));
    return buffer.Data();
}

bool AllZero(const unsigned char* bytes, std::int64_t count) {
    static const unsigned char zeros[CompareBlock] = {};
    return std::memcmp(bytes, zeros, static_cast<std::size_t>(count)) == 0;
}

// One span of at most CompareBlock bytes in which neither file changes between data and hole.
Comparison CompareSpan(int a, bool aData, int b, bool bData, std::int64_t offset,
                       std::int64_t count, int& error) {
    if (aData && bData) {
        if (!ReadFully(a, BufferA(), count, offset, error) ||
            !ReadFully(b, BufferB(), count, offset, error))
            return error != 0 ? Comparison::Failed : Comparison::Differ;
        return std::memcmp(BufferA(), BufferB(), static_cast<std::size_t>(count)) == 0
                   ? Comparison::Same
                   : Comparison::Differ;
    }
    const int withData = aData ? a : b;
    if (!ReadFully(withData, BufferA(), count, offset, error))
        return error != 0 ? Comparison::Failed : Comparison::Differ;
    return AllZero(BufferA(), count) ? Comparison::Same : Comparison::Differ;
}

bool HasSize(int fd, std::int64_t size) {
    struct stat st;
    return StatOpenFile(fd, st) == 0 && st.st_size == size;
}

// The whole of a file smaller than a block, asked for with one byte more: true when exactly
// `size` bytes are there. Only a read that delivers nothing has met the end (a short one may
// not have, on some file systems), so the size is proven without a stat, and without asking
// where the holes are (they read as zeros, the same to the comparison).
bool ReadWholeSmall(int fd, unsigned char* buffer, std::int64_t size, int& error) {
    std::int64_t got = 0;
    for (;;) {
        const std::ptrdiff_t n =
            ReadSomeAt(fd, buffer + got, static_cast<std::size_t>(size + 1 - got), got);
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) return got == size;
        got += n;
        if (got > size) return false;
    }
}

Comparison CompareSmall(int a, int b, std::int64_t size, VerifyProgress* progress, int& error) {
    if (!ReadWholeSmall(a, BufferA(), size, error) || !ReadWholeSmall(b, BufferB(), size, error))
        return error != 0 ? Comparison::Failed : Comparison::Differ;
    if (std::memcmp(BufferA(), BufferB(), static_cast<std::size_t>(size)) != 0)
        return Comparison::Differ;
    if (progress != nullptr) {
        progress->Advanced(size);
        if (!progress->KeepGoing()) return Comparison::Stopped;
    }
    return Comparison::Same;
}

}  // namespace

bool SameBytes(int a, int b, std::int64_t size, VerifyProgress* progress) {
    int error = 0;
    return CompareContents(a, b, size, progress, error) == Comparison::Same;
}

Comparison CompareContents(int a, int b, std::int64_t size, VerifyProgress* progress, int& error) {
    error = 0;
    if (size > 0 && size < CompareBlock) return CompareSmall(a, b, size, progress, error);
    Extent inA, inB;
    for (std::int64_t offset = 0; offset < size;) {
        if (inA.end <= offset) inA = ExtentAt(a, offset, size);
        if (inB.end <= offset) inB = ExtentAt(b, offset, size);
        std::int64_t end = std::min(inA.end, inB.end);
        if (inA.data || inB.data) {
            end = std::min(end, offset + CompareBlock);
            const Comparison span =
                CompareSpan(a, inA.data, b, inB.data, offset, end - offset, error);
            if (span != Comparison::Same) return span;
        }
        offset = end;
        if (progress != nullptr) {
            progress->Advanced(offset);
            if (!progress->KeepGoing()) return Comparison::Stopped;
        }
    }
    return HasSize(a, size) && HasSize(b, size) ? Comparison::Same : Comparison::Differ;
}

}  // namespace vz
