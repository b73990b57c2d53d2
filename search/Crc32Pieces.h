#pragma once
// Reading a whole file for its checksum: as one piece, or, when the file is large, as two
// halves read at the same time, the second on the background thread, each into the cache of
// the core that checksums it. The CRC-32 registers of the halves join exactly into the
// file's. The content hash is the XXH3-128 of the content when read as one piece, and of the
// two halves' XXH3-128 values, seeded with the file's size, when read as two.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "search/FileDigest.h"

namespace vz {

constexpr std::int64_t TwoPieceMinSize = std::int64_t{4} << 20;

enum class PieceHashing { Off, On };
enum class ReadingEnd {
    RecordedSize,  // the size the file had when opened: the read that finds the end is saved
    EndOfFile,
};

struct PiecesDigest {
    std::uint32_t crc = CrcInitial;  // the register, not yet complemented
    ContentHash hash;
    std::uint64_t bytes = 0;
    bool failed = false;  // a read failed, or the first half came up short
};

PiecesDigest ReadPieces(const ReadAtFunction& readAt, std::int64_t size, PieceHashing hashing,
                        ReadingEnd end);

}  // namespace vz
