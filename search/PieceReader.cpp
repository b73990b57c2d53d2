#include "search/PieceReader.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>  // XXH3 on the widest vector unit this CPU has
#else
#include <xxhash.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "search/BackgroundThread.h"
#include "search/ReadAheadStream.h"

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

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

// A piece's worth of zeros; calloc maps them without writing a page.
const unsigned char* Zeros() {
    static const std::unique_ptr<unsigned char, FreeDeleter> zeros(
        static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(PieceSize), 1)));
    if (!zeros) throw std::bad_alloc();
    return zeros.get();
}

// A piece in a hole: a register that starts from 0 stays 0 over zero bytes, and the hash of a
// whole piece of zeros is the same every time.
Piece HolePiece(std::uint64_t bytes, PieceHashing hashing) {
    Piece piece;
    piece.bytes = bytes;
    if (hashing == PieceHashing::Off) return piece;
    static const XXH128_hash_t wholePiece =
        XXH3_128bits(Zeros(), static_cast<std::size_t>(PieceSize));
    piece.hash = bytes == static_cast<std::uint64_t>(PieceSize)
                     ? wholePiece
                     : XXH3_128bits(Zeros(), static_cast<std::size_t>(bytes));
    return piece;
}

ContentHash ToContentHash(XXH128_hash_t h) {
    return ContentHash{h.low64, h.high64};
}

// The pieces of one file, taken in turn by the threads that work on it. Each piece's CRC-32
// register starts from 0, to be joined in order afterwards.
class SharedPieces {
public:
    SharedPieces(const ReadAtFunction& readAt, const NextDataFunction& nextData, std::int64_t size,
                 PieceHashing hashing, ReadingEnd end)
        : readAt_(readAt),
          nextData_(nextData),
          hashing_(hashing),
          last_(end == ReadingEnd::EndOfFile ? -1 : size),
          pieces_(static_cast<std::size_t>((size + PieceSize - 1) / PieceSize)) {}

    // Takes pieces until none is left or one has failed.
    void Work() {
        std::int64_t dataAt = -1;  // where this thread last heard the next data begins
        while (!failed_) {
            const std::size_t k = next_.fetch_add(1);
            if (k >= pieces_.size()) return;
            const std::int64_t from = static_cast<std::int64_t>(k) * PieceSize;
            const bool lastPiece = k + 1 == pieces_.size();
            const std::int64_t to = lastPiece ? last_ : from + PieceSize;
            try {
                pieces_[k] = InHole(from, to, dataAt)
                                 ? HolePiece(static_cast<std::uint64_t>(to - from), hashing_)
                                 : ReadPiece(readAt_, from, to, 0, hashing_);
            } catch (const std::bad_alloc&) {
                pieces_[k].failed = true;
            }
            if (pieces_[k].failed || (!lastPiece && !Whole(pieces_[k]))) failed_ = true;
        }
    }

    PiecesDigest Join(std::int64_t size) const {
        PiecesDigest digest;
        digest.failed = failed_;
        const CrcShift overPiece(PieceSize);
        std::vector<XXH128_canonical_t> hashes(pieces_.size());
        for (std::size_t k = 0; k < pieces_.size(); ++k) {
            const Piece& piece = pieces_[k];
            digest.crc =
                (Whole(piece) ? overPiece(digest.crc) : ShiftCrc(digest.crc, piece.bytes)) ^
                piece.crc;
            digest.bytes += piece.bytes;
            XXH128_canonicalFromHash(&hashes[k], piece.hash);
        }
        if (hashing_ == PieceHashing::On)
            digest.hash = ToContentHash(XXH3_128bits_withSeed(
                hashes.data(), hashes.size() * sizeof hashes[0], static_cast<XXH64_hash_t>(size)));
        return digest;
    }

private:
    // Only a piece whose end is known can be taken for a hole.
    bool InHole(std::int64_t from, std::int64_t to, std::int64_t& dataAt) const {
        if (!nextData_ || to < 0) return false;
        if (dataAt < from) dataAt = nextData_(from);
        return dataAt >= to;
    }

    static bool Whole(const Piece& piece) {
        return piece.bytes == static_cast<std::uint64_t>(PieceSize);
    }

    const ReadAtFunction& readAt_;
    const NextDataFunction& nextData_;
    const PieceHashing hashing_;
    const std::int64_t last_;
    std::vector<Piece> pieces_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
};

// Whatever happens to the caller, the background thread must be done before the pieces go.
struct BackgroundHelp {
    bool running = false;
    ~BackgroundHelp() {
        if (running) BackgroundThread::Instance().WaitIdle();
    }
};

}  // namespace

PiecesDigest ReadPieces(const ReadAtFunction& readAt, std::int64_t size, PieceHashing hashing,
                        ReadingEnd end, const NextDataFunction& nextData) {
    if (size < ReadInPiecesMinSize) {
        const Piece whole =
            ReadPiece(readAt, 0, end == ReadingEnd::EndOfFile ? -1 : size, CrcInitial, hashing);
        return PiecesDigest{whole.crc, ToContentHash(whole.hash), whole.bytes, whole.failed};
    }
    SharedPieces pieces(readAt, nextData, size, hashing, end);
    {
        BackgroundHelp help;
        help.running = BackgroundThread::Instance().TryRun([&pieces] { pieces.Work(); });
        pieces.Work();
    }
    return pieces.Join(size);
}

}  // namespace vz
