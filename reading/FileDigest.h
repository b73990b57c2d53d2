#pragma once
// Everything the walk learns from one read of a file: its CRC-32, a 128-bit content hash that
// proves equal content where CRC-32 values collide, and the identity the deletion re-checks.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "checksum/DigestTypes.h"
#include "platform/DirListing.h"

namespace vz {

// Files up to this size are hashed under a key nobody knows (KeyedHash.h): an equal hash
// proves equal content. Larger files are hashed without a key and proven byte for byte.
constexpr std::int64_t KeyedHashMaxSize = 16 * 1024;

struct FileDigest {
    std::uint32_t crc = 0;
    // Up to KeyedHashMaxSize, the keyed hash of the content; above, XXH3-128 of the content,
    // or for a file read in pieces (see PieceReader.h) of the pieces' XXH3-128 values and the
    // size. Compare it between files of equal size only.
    ContentHash hash;
    FileStamp stamp;  // identity, size and mtime while it was read
};

struct FileOpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct FileReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Nothing when the file cannot be opened, is empty, fails a read, or changed while read.
std::optional<FileDigest> DigestFile(const std::string& path);

class ReadOnlyFile;
// The reading part of DigestFile for a file already open. A file smaller than
// ReadAheadBlockSize is read with one read: asking for one byte more than its size shows in
// the same call whether it grew since it was opened. `readError`, when given, gets the errno
// of a failed read (0 when nothing failed). `keepReading` is asked between the pieces of a
// large file (see ReadPieces); when it says stop, there is no digest and no read error.
std::optional<FileDigest> DigestOpenFile(ReadOnlyFile& file, int* readError = nullptr,
                                         const KeepReadingFunction& keepReading = nullptr);
// The same for a file of any size, its bytes coming through `readAt`, read in pieces; a piece
// lying wholly before `nextData` (the file's own holes when none is given) is not read.
std::optional<FileDigest> DigestOpenFile(const ReadOnlyFile& file, const ReadAtFunction& readAt,
                                         const KeepReadingFunction& keepReading = nullptr,
                                         const NextDataFunction& nextData = nullptr);

// CRC-32 of the whole file, read as the digest reads it. Throws FileOpenError when the file
// cannot be opened and FileReadError when a read fails: a checksum of part of a file is never
// returned.
std::uint32_t FileCrc32(const std::string& name);

}  // namespace vz
