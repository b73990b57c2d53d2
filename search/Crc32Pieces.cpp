/*
 * Reads a file and returns its CRC register, content hash and byte count. ReadPieces chooses one
 * piece or two by size; each ReadPiece pulls its range through a PieceStream, which hashes the
 * blocks while StreamCrc consumes them. The halves have separate hash states and results, and are
 * joined only when both are done.
 */
#include "search/Crc32Pieces.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>  // XXH3 on the widest vector unit this CPU has
#else
#include <xxhash.h>
#endif

#include <algorithm>
#include <memory>
#include <new>

#include "search/Crc32ReadAhead.h"
#include "search/Crc32Worker.h"

namespace vz {

namespace {

struct HashStateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};
using HashState = std::unique_ptr<XXH3_state_t, HashStateDeleter>;

// Bytes [from, to) of the file, or from `from` to the end when `to` is negative; each block
// is hashed the moment it is read, before the CRC runs over it.
class PieceStream : public ReadAheadStream {
public:
    PieceStream(const ReadAtFunction& readAt, std::int64_t from, std::int64_t to,
                XXH3_state_t* hash)
        : ReadAheadStream(
              [&readAt, offset = from, to](void* b, std::size_t n) mutable -> std::ptrdiff_t {
                  // Cuts the request at `to`; once offset has reached it n becomes 0, which the
                  // stream takes as the end.
                  if (to >= 0)
                      n = static_cast<std::size_t>(std::min<std::int64_t>(
                          static_cast<std::int64_t>(n), std::max<std::int64_t>(to - offset, 0)));
                  if (n == 0) return 0;
                  const std::ptrdiff_t got = readAt(b, n, offset);
                  if (got > 0) offset += got;
                  return got;
              },
              ThreadReadAheadBuffer()),
          hash_(hash) {}

protected:
    void OnBlock(const unsigned char* data, std::size_t size) override {
        if (hash_) XXH3_128bits_update(hash_, data, size);
    }

private:
    XXH3_state_t* hash_;
};

struct Piece {
    std::uint32_t crc = 0;
    XXH128_hash_t hash{};
    std::uint64_t bytes = 0;
    bool failed = false;
};

Piece ReadPiece(const ReadAtFunction& readAt, std::int64_t from, std::int64_t to, std::uint32_t crc,
                PieceHashing hashing) {
    HashState state(hashing == PieceHashing::On ? XXH3_createState() : nullptr);
    if (hashing == PieceHashing::On && (!state || XXH3_128bits_reset(state.get()) != XXH_OK))
        throw std::bad_alloc();
    PieceStream stream(readAt, from, to, state.get());
    Piece piece;
    piece.crc = StreamCrc(stream, crc);
    piece.bytes = stream.BytesRead();
    piece.failed = stream.Failed();
    if (state) piece.hash = XXH3_128bits_digest(state.get());
    return piece;
}

ContentHash ToContentHash(XXH128_hash_t h) {
    return ContentHash{h.low64, h.high64};
}

// Whatever happens to the caller, the background half must be finished before its locals go.
struct BackgroundPiece {
    bool running = false;
    ~BackgroundPiece() {
        if (running) BackgroundThread::Instance().WaitIdle();
    }
};

}  // namespace

PiecesDigest ReadPieces(const ReadAtFunction& readAt, std::int64_t size, PieceHashing hashing,
                        ReadingEnd end) {
    const std::int64_t last = end == ReadingEnd::EndOfFile ? -1 : size;
    if (size < TwoPieceMinSize) {
        const Piece whole = ReadPiece(readAt, 0, last, CrcInitial, hashing);
        return PiecesDigest{whole.crc, ToContentHash(whole.hash), whole.bytes, whole.failed};
    }
    // Rounded down to whole blocks, so the first half ends on a block boundary: a file of 11
    // blocks splits into 5 and 6.
    const std::int64_t half = size / 2 / ReadAheadBlockSize * ReadAheadBlockSize;
    Piece second;
    const auto readSecond = [&] {
        try {
            // Starts from register 0, not CrcInitial: the initial value is already in the first
            // half and must count once.
            second = ReadPiece(readAt, half, last, 0, hashing);
        } catch (const std::bad_alloc&) {
            second.failed = true;
        }
    };
    Piece first;
    {
        BackgroundPiece background;
        // When TryRun declines, the second half is read here after the first. Either way `second`
        // is complete only after the closing brace, where the destructor waits; nothing may read
        // it earlier.
        background.running = BackgroundThread::Instance().TryRun(readSecond);
        first = ReadPiece(readAt, 0, half, CrcInitial, hashing);
        if (!background.running) readSecond();
    }
    PiecesDigest digest;
    // A short first half leaves a gap before `half`, so the pieces would not join. A short second
    // half is no failure by itself and shows in bytes.
    digest.failed =
        first.failed || second.failed || first.bytes != static_cast<std::uint64_t>(half);
    digest.bytes = first.bytes + second.bytes;
    // The first register is carried over as many bytes as the second piece had, counted while
    // reading rather than taken from size.
    digest.crc = ShiftCrc(first.crc, second.bytes) ^ second.crc;
    if (hashing == PieceHashing::On) {
        // The canonical form has one fixed byte order, so the joined hash does not depend on the
        // CPU's.
        XXH128_canonical_t halves[2];
        XXH128_canonicalFromHash(&halves[0], first.hash);
        XXH128_canonicalFromHash(&halves[1], second.hash);
        digest.hash = ToContentHash(
            XXH3_128bits_withSeed(halves, sizeof halves, static_cast<XXH64_hash_t>(size)));
    }
    return digest;
}

}  // namespace vz
