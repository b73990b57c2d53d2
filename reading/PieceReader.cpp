#include "reading/PieceReader.h"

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

#include "reading/BackgroundThread.h"
#include "reading/ReadAheadStream.h"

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

// Units finished ahead of the join wait here; the join moves on only in order, so a thread
// may run at most this many units ahead of it. This keeps a file's memory the same whatever
// its size.
constexpr std::size_t RingSlots = 8;

// What one thread takes at a time: one piece to read, or a run of whole pieces that lie in a
// hole, taken at once so that a huge sparse file costs no more than a turn of the lock per run.
struct Unit {
    std::size_t seq = 0;  // its place in the join's order
    std::size_t first = 0;
    std::size_t pieces = 1;
    bool hole = false;
};

// A finished unit: the piece's digest, as many times as the unit has pieces.
struct FinishedUnit {
    Piece piece;
    std::size_t times = 0;
};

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
        ReserveLocked(firstUnit_, firstDataAt_);  // no other thread yet
    }

    // The calling thread starts with the first unit, which is kept for it: it finishes a
    // unit, and is asked whether to go on, before the helper can get far ahead of the join.
    void WorkFromFirstPiece(const KeepReadingFunction& keepReading) {
        Work(firstUnit_, firstDataAt_, keepReading);
    }

    void Help() {
        Unit unit;
        std::int64_t dataAt = -1;
        if (Reserve(unit, dataAt)) Work(unit, dataAt, nullptr);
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
    // From `unit`, reserved by this thread, until none is left or the read has stopped.
    // `dataAt` is where this thread last heard the next data begins. A thread reserves its
    // next unit as it finishes one, so the join cannot pass it while the thread is asked
    // whether to go on: the other thread stays within RingSlots units.
    void Work(Unit unit, std::int64_t dataAt, const KeepReadingFunction& keepReading) {
        for (;;) {
            if (!WaitForRoom(unit.seq)) return;
            const bool more = FinishAndReserveNext(Take(unit), unit, dataAt);
            if (keepReading && !keepReading()) {
                Cancel();
                return;
            }
            if (!more) return;
        }
    }

    bool Reserve(Unit& unit, std::int64_t& dataAt) {
        std::lock_guard<std::mutex> lock(mutex_);
        return ReserveLocked(unit, dataAt);
    }

    bool ReserveLocked(Unit& unit, std::int64_t& dataAt) {
        if (Stopped() || next_ >= count_) return false;
        unit.seq = units_++;
        unit.first = next_;
        unit.hole = InHole(From(unit.first), To(unit.first), dataAt);
        unit.pieces = unit.hole ? WholeHolePiecesFrom(unit.first, dataAt) : 1;
        next_ += unit.pieces;
        return true;
    }

    // Pieces from `first` (which lies in the hole) that end at or before `dataAt`; the last
    // piece of the file, which may be short, always goes alone.
    std::size_t WholeHolePiecesFrom(std::size_t first, std::int64_t dataAt) const {
        const std::size_t belowData = static_cast<std::size_t>(dataAt / PieceSize);
        return std::max(std::min(belowData, count_ - 1), first + 1) - first;
    }

    // Until `seq` has a slot in the ring; false when the read has stopped.
    bool WaitForRoom(std::size_t seq) {
        std::unique_lock<std::mutex> lock(mutex_);
        joinMoved_.wait(lock, [this, seq] { return Stopped() || seq < joined_ + RingSlots; });
        return !Stopped();
    }

    Piece Take(const Unit& unit) const {
        const std::int64_t from = From(unit.first);
        const std::int64_t to = To(unit.first);
        if (unit.hole) return HolePiece(static_cast<std::uint64_t>(to - from), hashing_);
        try {
            return ReadPiece(readAt_, from, to, 0, hashing_);
        } catch (const std::bad_alloc&) {
            Piece failed;
            failed.failed = true;
            return failed;
        }
    }

    // Joins every unit it can in order; then reserves this thread's next one into `unit`.
    bool FinishAndReserveNext(const Piece& piece, Unit& unit, std::int64_t& dataAt) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (piece.failed || (!IsLast(unit.first) && !Whole(piece))) failed_ = true;
        ring_[unit.seq % RingSlots] = FinishedUnit{piece, unit.pieces};
        while (joined_ < units_ && ring_[joined_ % RingSlots].times != 0) {
            FinishedUnit& finished = ring_[joined_ % RingSlots];
            for (; finished.times != 0; --finished.times) Join(finished.piece);
            ++joined_;
        }
        joinMoved_.notify_all();
        return ReserveLocked(unit, dataAt);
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
    static std::int64_t From(std::size_t k) { return static_cast<std::int64_t>(k) * PieceSize; }
    std::int64_t To(std::size_t k) const { return IsLast(k) ? last_ : From(k) + PieceSize; }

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
    std::condition_variable joinMoved_;           // a unit was joined, or the read stopped
    std::size_t next_ = 0;                        // the next piece to reserve
    std::size_t units_ = 0;                       // units reserved so far
    std::size_t joined_ = 0;                      // units joined so far
    std::array<FinishedUnit, RingSlots> ring_{};  // `times` 0: not finished yet
    bool failed_ = false;
    bool cancelled_ = false;
    Unit firstUnit_;
    std::int64_t firstDataAt_ = -1;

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
