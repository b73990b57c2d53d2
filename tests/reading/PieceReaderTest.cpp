#include <gtest/gtest.h>
#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "reading/BackgroundThread.h"
#include "reading/PieceReader.h"
#include "support/ChecksumFixture.h"

namespace vz {
namespace {

using test::RandomBytes;
using Bytes = std::vector<unsigned char>;

constexpr std::int64_t Piece = PieceSize;

// A file held in memory: its bytes, the runs [from, to) that hold data (no runs: no holes),
// an offset whose read fails, and one whose first read waits a little.
struct MemoryFile {
    Bytes content;
    std::vector<std::pair<std::int64_t, std::int64_t>> dataRuns;
    std::int64_t failAt = -1;
    std::int64_t slowAt = -1;

    std::int64_t Size() const { return static_cast<std::int64_t>(content.size()); }
};

MemoryFile WithData(std::int64_t size, std::vector<std::pair<std::int64_t, std::int64_t>> runs) {
    MemoryFile file;
    file.content.assign(static_cast<std::size_t>(size), 0);
    for (const auto& [from, to] : runs) {
        const Bytes bytes =
            RandomBytes(static_cast<std::size_t>(to - from), static_cast<std::uint32_t>(from));
        std::copy(bytes.begin(), bytes.end(), file.content.begin() + from);
    }
    file.dataRuns = std::move(runs);
    return file;
}

MemoryFile Random(std::int64_t size) {
    MemoryFile file;
    file.content = RandomBytes(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size));
    return file;
}

MemoryFile Filled(std::int64_t size) {
    MemoryFile file;
    file.content.assign(static_cast<std::size_t>(size), 'x');
    return file;
}

// Reads a MemoryFile from any thread, counting the bytes.
class MemoryReader {
public:
    explicit MemoryReader(const MemoryFile& file) : file_(file), slowAt_(file.slowAt) {}

    ReadAtFunction ReadAt() {
        return [this](void* buffer, std::size_t n, std::int64_t at) -> std::ptrdiff_t {
            if (slowAt_.exchange(-1) == at) {
                // Long enough for the other thread to run as far ahead of the join as it may.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            if (file_.failAt >= at && file_.failAt < at + static_cast<std::int64_t>(n)) return -1;
            const std::size_t got =
                std::min(n, static_cast<std::size_t>(std::max<std::int64_t>(file_.Size() - at, 0)));
            std::memcpy(buffer, file_.content.data() + at, got);
            bytesRead += static_cast<std::int64_t>(got);
            return static_cast<std::ptrdiff_t>(got);
        };
    }

    NextDataFunction NextData() const {
        if (file_.dataRuns.empty()) return nullptr;
        return [this](std::int64_t at) {
            for (const auto& [from, to] : file_.dataRuns)
                if (to > at) return std::max(from, at);
            return file_.Size();
        };
    }

    std::atomic<std::int64_t> bytesRead{0};

private:
    const MemoryFile& file_;
    std::atomic<std::int64_t> slowAt_;
};

// The content hash of a file read in pieces, worked out in one go: the XXH3-128, seeded with
// the size, of every piece's XXH3-128 in canonical form.
ContentHash PiecesHashInOneGo(const Bytes& content) {
    std::vector<XXH128_canonical_t> hashes;
    for (std::size_t at = 0; at < content.size(); at += static_cast<std::size_t>(Piece)) {
        const std::size_t n = std::min(static_cast<std::size_t>(Piece), content.size() - at);
        hashes.emplace_back();
        XXH128_canonicalFromHash(&hashes.back(), XXH3_128bits(content.data() + at, n));
    }
    const XXH128_hash_t h = XXH3_128bits_withSeed(hashes.data(), hashes.size() * sizeof hashes[0],
                                                  static_cast<XXH64_hash_t>(content.size()));
    return ContentHash{h.low64, h.high64};
}

std::uint32_t ZlibCrc(const Bytes& content) {
    return static_cast<std::uint32_t>(
        ::crc32(0, content.data(), static_cast<uInt>(content.size())));
}

// Holds the background thread with a job of its own while alive, so a read in pieces runs
// on the calling thread alone.
class BusyBackground {
public:
    BusyBackground() {
        EXPECT_TRUE(BackgroundThread::Instance().TryRun([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            released_.wait(lock, [this] { return release_; });
        }));
    }
    ~BusyBackground() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        BackgroundThread::Instance().WaitIdle();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

// Pieces finish in any order on two threads but join in file order, into what joining all
// of them at the end would give.
TEST(ReadPiecesTest, JoinsAsIfAllPiecesWereJoinedAtTheEnd) {
    struct Case {
        const char* what;
        std::function<MemoryFile()> make;
    };
    const Case cases[] = {
        {"the smallest size read in pieces", [] { return Random(ReadInPiecesMinSize); }},
        {"more pieces than wait for the join, short last piece",
         [] { return Random(20 * Piece + 5); }},
        {"holes around data",
         [] {
             return WithData(12 * Piece, {{0, 4096}, {9 * Piece - 10, 9 * Piece + 20}});
         }},
        {"runs of hole pieces longer than wait for the join, a hole to a short end",
         [] {
             return WithData(30 * Piece + 7,
                             {{2 * Piece + 5, 2 * Piece + 100}, {20 * Piece, 20 * Piece + 1}});
         }},
        {"one slow piece while the other thread runs ahead",
         [] {
             MemoryFile file = Random(20 * Piece + 1);
             file.slowAt = Piece;
             return file;
         }},
    };
    for (const Case& c : cases) {
        for (bool busy : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (busy ? ", background thread busy" : ""));
            const MemoryFile file = c.make();
            MemoryReader reader(file);
            std::unique_ptr<BusyBackground> held;
            if (busy) held = std::make_unique<BusyBackground>();
            const PiecesDigest digest = ReadPieces(reader.ReadAt(), file.Size(), PieceHashing::On,
                                                   ReadingEnd::RecordedSize, reader.NextData());
            EXPECT_FALSE(digest.failed);
            EXPECT_FALSE(digest.cancelled);
            EXPECT_EQ(digest.bytes, file.content.size());
            EXPECT_EQ(~digest.crc, ZlibCrc(file.content));
            EXPECT_EQ(digest.hash, PiecesHashInOneGo(file.content));
        }
    }
}

TEST(ReadPiecesTest, AFailedReadAnywhereFailsTheWholeFile) {
    const std::int64_t size = 20 * Piece + 5;
    for (std::int64_t failAt : {std::int64_t{0}, 3 * Piece + 1, 15 * Piece, size - 1}) {
        for (bool busy : {false, true}) {
            SCOPED_TRACE("failing at " + std::to_string(failAt) + (busy ? ", busy" : ""));
            MemoryFile file = Filled(size);
            file.failAt = failAt;
            MemoryReader reader(file);
            std::unique_ptr<BusyBackground> held;
            if (busy) held = std::make_unique<BusyBackground>();
            EXPECT_TRUE(
                ReadPieces(reader.ReadAt(), size, PieceHashing::On, ReadingEnd::RecordedSize)
                    .failed);
        }
    }
}

// The window asks between pieces, on its own thread, whether Cancel was pressed.
TEST(ReadPiecesTest, KeepReadingIsAskedOnTheCallingThreadAndStopsTheRead) {
    constexpr std::int64_t Pieces = 64;
    struct Case {
        std::int64_t size;
        bool busy;  // the calling thread reads every piece itself
        int stopAtCall;
    };
    const Case cases[] = {
        {Pieces * Piece, false, 1},
        {Pieces * Piece, true, 1},
        {Pieces * Piece, true, 3},
        {ReadInPiecesMinSize - 1, false, 1},  // one piece: nothing to ask between
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + (c.busy ? ", busy" : "") +
                     ", stop at call " + std::to_string(c.stopAtCall));
        const MemoryFile file = Filled(c.size);
        MemoryReader reader(file);
        std::unique_ptr<BusyBackground> held;
        if (c.busy) held = std::make_unique<BusyBackground>();
        const std::thread::id caller = std::this_thread::get_id();
        int calls = 0;
        bool onCaller = true;
        std::int64_t readWhenStopped = 0;
        const PiecesDigest digest = ReadPieces(
            reader.ReadAt(), c.size, PieceHashing::On, ReadingEnd::RecordedSize, nullptr, [&] {
                onCaller = onCaller && std::this_thread::get_id() == caller;
                readWhenStopped = reader.bytesRead;
                return ++calls != c.stopAtCall;
            });
        EXPECT_TRUE(onCaller);
        if (c.size < ReadInPiecesMinSize) {
            EXPECT_EQ(calls, 0);
            EXPECT_FALSE(digest.cancelled);
            continue;
        }
        EXPECT_TRUE(digest.cancelled);
        EXPECT_EQ(calls, c.stopAtCall) << "asked again after it said stop";
        // The pieces the threads have in hand are finished; no further one is begun.
        EXPECT_LE(reader.bytesRead - readWhenStopped, 2 * Piece);
        if (c.busy) {
            EXPECT_EQ(reader.bytesRead, c.stopAtCall * Piece);
        }
        // The caller is asked after its first piece, before the other thread gets far ahead,
        // however the two are scheduled.
        if (c.stopAtCall == 1) {
            EXPECT_LT(reader.bytesRead, Pieces / 2 * Piece);
        }
    }
}

}  // namespace
}  // namespace vz
