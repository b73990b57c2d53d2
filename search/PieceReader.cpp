#include "search/PieceReader.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>  // XXH3 on the widest vector unit this CPU has
#else
#include <xxhash.h>
#endif

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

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

// Pieces finished ahead of the join wait here; the join moves on only in order, so a
// thread may run at most this many pieces ahead of it. This keeps a file's memory the same
// whatever its size.
constexpr std::size_t RingSlots = 8;

// The pieces of one file, taken in turn by the threads that work on it, and joined in order
// as soon as they are finished. Each piece's CRC-32 register starts from 0; the join shifts
// the file's register over the piece and adds it in.
class SharedPieces {
public:
    SharedPieces(const ReadAtFunction& readAt, const NextDataFunction& nextData, std::int64_t size,
                 PieceHashing hashing, ReadingEnd end)
        : readAt_(readAt),
          nextData_(nextData),
          hashing_(hashing),
          last_(end == ReadingEnd::EndOfFile ? -1 : size),
          count_(static_cast<std::size_t>((size + PieceSize - 1) / PieceSize)),
          hash_(hashing == PieceHashing::On ? XXH3_createState() : nullptr) {
        if (hashing == PieceHashing::On &&
            (!hash_ ||
             XXH3_128bits_reset_withSeed(hash_.get(), static_cast<XXH64_hash_t>(size)) != XXH_OK))
            throw std::bad_alloc();
    }

    // The calling thread starts with the first piece, which is kept for it: it finishes a
    // piece, and is asked whether to go on, before the helper can get far ahead of the join.
    void WorkFromFirstPiece(const KeepReadingFunction& keepReading) { Work(0, keepReading); }

    void Help() {
        std::size_t k = 0;
        if (Reserve(k)) Work(k, nullptr);
    }

    void Cancel() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
        }
        joinMoved_.notify_all();
    }

    // Once every thread is done.
    PiecesDigest Result() const {
        PiecesDigest digest;
        digest.crc = crc_;
        digest.bytes = bytes_;
        digest.failed = failed_;
        digest.cancelled = cancelled_;
        if (hash_) digest.hash = ToContentHash(XXH3_128bits_digest(hash_.get()));
        return digest;
    }

private:
    // From piece `k`, reserved by this thread, until none is left or the read has stopped.
    // A thread reserves its next piece as it finishes one, so the join cannot pass it while
    // the thread is asked whether to go on: the other thread stays within RingSlots pieces.
    void Work(std::size_t k, const KeepReadingFunction& keepReading) {
        std::int64_t dataAt = -1;  // where this thread last heard the next data begins
        for (;;) {
            if (!WaitForRoom(k)) return;
            const bool more = FinishAndReserveNext(ReadOrSkip(k, dataAt), k);
            if (keepReading && !keepReading()) {
                Cancel();
                return;
            }
            if (!more) return;
        }
    }

    bool Reserve(std::size_t& k) {
        std::lock_guard<std::mutex> lock(mutex_);
        return ReserveLocked(k);
    }

    bool ReserveLocked(std::size_t& k) {
        if (Stopped() || next_ >= count_) return false;
        k = next_++;
        return true;
    }

    // Until piece `k` has a slot in the ring; false when the read has stopped.
    bool WaitForRoom(std::size_t k) {
        std::unique_lock<std::mutex> lock(mutex_);
        joinMoved_.wait(lock, [this, k] { return Stopped() || k < joined_ + RingSlots; });
        return !Stopped();
    }

    Piece ReadOrSkip(std::size_t k, std::int64_t& dataAt) const {
        const std::int64_t from = static_cast<std::int64_t>(k) * PieceSize;
        const std::int64_t to = IsLast(k) ? last_ : from + PieceSize;
        try {
            return InHole(from, to, dataAt)
                       ? HolePiece(static_cast<std::uint64_t>(to - from), hashing_)
                       : ReadPiece(readAt_, from, to, 0, hashing_);
        } catch (const std::bad_alloc&) {
            Piece failed;
            failed.failed = true;
            return failed;
        }
    }

    // Joins every piece it can in order; then reserves this thread's next one into `k`.
    bool FinishAndReserveNext(const Piece& piece, std::size_t& k) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (piece.failed || (!IsLast(k) && !Whole(piece))) failed_ = true;
        ring_[k % RingSlots] = piece;
        finished_[k % RingSlots] = true;
        while (joined_ < count_ && finished_[joined_ % RingSlots]) {
            finished_[joined_ % RingSlots] = false;
            Join(ring_[joined_ % RingSlots]);
            ++joined_;
        }
        joinMoved_.notify_all();
        return ReserveLocked(k);
    }

    void Join(const Piece& piece) {
        crc_ = (Whole(piece) ? overPiece_(crc_) : ShiftCrc(crc_, piece.bytes)) ^ piece.crc;
        bytes_ += piece.bytes;
        if (!hash_) return;
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, piece.hash);
        XXH3_128bits_update(hash_.get(), &canonical, sizeof canonical);
    }

    bool Stopped() const { return failed_ || cancelled_; }
    bool IsLast(std::size_t k) const { return k + 1 == count_; }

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
    const std::size_t count_;
    const CrcShift overPiece_{static_cast<std::uint64_t>(PieceSize)};

    std::mutex mutex_;
    std::condition_variable joinMoved_;  // a piece was joined, or the read stopped
    std::size_t next_ = 1;               // the next piece to reserve; the first is the caller's
    std::size_t joined_ = 0;             // pieces joined so far
    std::array<Piece, RingSlots> ring_{};
    std::array<bool, RingSlots> finished_{};
    bool failed_ = false;
    bool cancelled_ = false;

    std::uint32_t crc_ = CrcInitial;
    std::uint64_t bytes_ = 0;
    HashState hash_;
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
                        ReadingEnd end, const NextDataFunction& nextData,
                        const KeepReadingFunction& keepReading) {
    if (size < ReadInPiecesMinSize) {
        const Piece whole =
            ReadPiece(readAt, 0, end == ReadingEnd::EndOfFile ? -1 : size, CrcInitial, hashing);
        return PiecesDigest{whole.crc, ToContentHash(whole.hash), whole.bytes, whole.failed};
    }
    SharedPieces pieces(readAt, nextData, size, hashing, end);
    {
        BackgroundHelp help;
        help.running = BackgroundThread::Instance().TryRun([&pieces] { pieces.Help(); });
        try {
            pieces.WorkFromFirstPiece(keepReading);
        } catch (...) {
            pieces.Cancel();  // so that the background thread stops too
            throw;
        }
    }
    return pieces.Result();
}

}  // namespace vz
