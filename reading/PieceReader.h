#pragma once
// Reading a whole file for its checksum: as one piece, or, when the file is large, as pieces
// of a fixed size that the calling thread and the background thread take in turn, whichever
// is free, each piece read and checksummed on one core while it is in that core's cache.
// Finished pieces are joined in file order the moment the pieces before them are: the CRC-32
// registers of the pieces join exactly into the file's. The content hash is the XXH3-128 of
// the content when read as one piece, and the XXH3-128 of the pieces' XXH3-128 values,
// seeded with the file's size, when read in pieces; it is built up as the pieces are joined.
// Only a few pieces ever wait for the join, so a file of any size costs the same memory.
#include <cstddef>
#include <cstdint>

#include "checksum/Crc32Unit.h"
#include "checksum/DigestTypes.h"

namespace vz {

constexpr std::int64_t PieceSize = std::int64_t{1} << 20;
constexpr std::int64_t ReadInPiecesMinSize = 4 * PieceSize;

enum class PieceHashing { Off, On };
enum class ReadingEnd {
    RecordedSize,  // the size the file had when opened: the read that finds the end is saved
    EndOfFile,
};

struct PiecesDigest {
    std::uint32_t crc = CrcInitial;  // the register, not yet complemented
    ContentHash hash;
    std::uint64_t bytes = 0;
    bool failed = false;     // a read failed, or a piece before the last came up short
    bool cancelled = false;  // `keepReading` said to stop; the digest is of part of the file
};

// With `nextData`, a piece that lies wholly in a hole of a sparse file is not read: its CRC-32
// register and XXH3-128 are those of as many zero bytes, as reading the hole would give.
// `keepReading`, when given, is called on the calling thread only, after each piece that
// thread finishes of a file read in pieces: the window lets its events through there, and
// Cancel need not wait for the whole file. When it returns false, no further piece is taken.
PiecesDigest ReadPieces(const ReadAtFunction& readAt, std::int64_t size, PieceHashing hashing,
                        ReadingEnd end, const NextDataFunction& nextData = nullptr,
                        const KeepReadingFunction& keepReading = nullptr);

}  // namespace vz
