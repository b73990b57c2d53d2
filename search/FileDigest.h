#pragma once
// Everything the walk learns from one read of a file: its CRC-32, a 128-bit content hash that
// proves equal content where CRC-32 values collide, and the identity the deletion re-checks.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/DirListing.h"
#include "search/Crc32ReadAhead.h"

namespace vz {

struct ContentHash {
    std::uint64_t low = 0, high = 0;
    bool operator==(const ContentHash& o) const { return low == o.low && high == o.high; }
    bool operator!=(const ContentHash& o) const { return !(*this == o); }
};

struct FileDigest {
    std::uint32_t crc = 0;
    // XXH3-128 of the content; for a file read in pieces (see Crc32Pieces.h), of the pieces'
    // XXH3-128 values and the size. Compare it between files of equal size only.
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
// The reading part of DigestFile for a file already open, its bytes coming through `readAt`.
std::optional<FileDigest> DigestOpenFile(const ReadOnlyFile& file, const ReadAtFunction& readAt);

}  // namespace vz
