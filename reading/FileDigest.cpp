#include "reading/FileDigest.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>  // XXH3 on the widest vector unit this CPU has
#else
#include <xxhash.h>
#endif

#include <atomic>
#include <cerrno>

#include "checksum/KeyedHash.h"
#include "platform/FileIo.h"
#include "reading/PieceReader.h"
#include "reading/ReadAheadStream.h"

namespace vz {

namespace {

ReadAtFunction ReadAtOf(ReadOnlyFile& file) {
    return
        [&file](void* b, std::size_t n, std::int64_t offset) { return file.ReadAt(b, n, offset); };
}

bool ReadsInOneGo(std::int64_t size) {
    return size < static_cast<std::int64_t>(ReadAheadBlockSize);
}

// The whole file into the thread's buffer; false when a read fails or the size is not the one
// the file had when opened. A read that delivers the rest of the file, short of the one byte
// more asked for, has met the end: no further read is spent to hear so.
bool ReadWhole(ReadOnlyFile& file, unsigned char* data, std::size_t size, int& readError) {
    std::ptrdiff_t n = file.ReadAt(data, size + 1, 0);
    std::size_t got = 0;
    for (;;) {
        if (n < 0) readError = errno;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
        if (got >= size) return got == size;
        n = file.ReadAt(data + got, size + 1 - got, static_cast<std::int64_t>(got));
    }
}

std::optional<FileDigest> DigestInOneRead(ReadOnlyFile& file, int& readError) {
    const auto size = static_cast<std::size_t>(file.Stamp().size);
    unsigned char* data = ThreadReadAheadBuffer().data;
    if (size == 0 || !ReadWhole(file, data, size, readError)) return std::nullopt;
    const std::uint32_t crc = ~UpdateCrc(data, static_cast<std::int32_t>(size), CrcInitial);
    if (file.Stamp().size <= KeyedHashMaxSize)
        return FileDigest{crc, KeyedHash(data, size), file.Stamp()};
    const XXH128_hash_t hash = XXH3_128bits(data, size);
    return FileDigest{crc, ContentHash{hash.low64, hash.high64}, file.Stamp()};
}

}  // namespace

std::optional<FileDigest> DigestOpenFile(const ReadOnlyFile& file, const ReadAtFunction& readAt,
                                         const KeepReadingFunction& keepReading,
                                         const NextDataFunction& nextData) {
    const std::int64_t size = file.Stamp().size;
    const NextDataFunction ownHoles = [&file](std::int64_t offset) {
        return file.NextData(offset);
    };
    const PiecesDigest read = ReadPieces(readAt, size, PieceHashing::On, ReadingEnd::RecordedSize,
                                         nextData ? nextData : ownHoles, keepReading);
    if (read.failed || read.cancelled || read.bytes == 0 ||
        read.bytes != static_cast<std::uint64_t>(size))
        return std::nullopt;
    // Nothing denies other writers on Linux; a file written to while read is left out. That
    // also covers a file that grew past the size it was read to.
    if (file.Changed()) return std::nullopt;
    return FileDigest{~read.crc, read.hash, file.Stamp()};
}

std::optional<FileDigest> DigestOpenFile(ReadOnlyFile& file, int* readError,
                                         const KeepReadingFunction& keepReading) {
    int error = 0;
    std::optional<FileDigest> digest;
    if (ReadsInOneGo(file.Stamp().size)) {
        digest = DigestInOneRead(file, error);
    } else {
        std::atomic<int> pieceError{0};  // pieces are read on two threads
        const ReadAtFunction readAt = [&file, &pieceError](void* b, std::size_t n,
                                                           std::int64_t at) {
            const std::ptrdiff_t got = file.ReadAt(b, n, at);
            if (got < 0) pieceError = errno;
            return got;
        };
        digest = DigestOpenFile(file, readAt, keepReading);
        error = pieceError;
    }
    if (readError != nullptr) *readError = error;
    return digest;
}

std::optional<FileDigest> DigestFile(const std::string& path) {
    ReadOnlyFile file;
    if (!file.Open(path)) return std::nullopt;
    return DigestOpenFile(file);
}

std::uint32_t FileCrc32(const std::string& name) {
    ReadOnlyFile file;
    if (!file.Open(name)) throw FileOpenError("Cannot open file \"" + name + "\"");
    const PiecesDigest digest =
        ReadPieces(ReadAtOf(file), file.Stamp().size, PieceHashing::Off, ReadingEnd::EndOfFile,
                   [&file](std::int64_t offset) { return file.NextData(offset); });
    if (digest.failed) throw FileReadError("Cannot read file \"" + name + "\"");
    return ~digest.crc;
}

}  // namespace vz
