/*
 * Checks DigestFile and DigestOpenFile, which give a file's CRC-32, content hash and stamp, or
 * nothing when the file cannot be digested. Most tests run at two sizes, one read as a single
 * piece and one read in pieces, because the two ways must keep the same promises. Expected values
 * come from zlib and xxHash run over the same bytes in memory. Where a test needs a failed read, a
 * change in mid-read or a count of the bytes read, it puts its own read function between
 * DigestOpenFile and the file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>

#include "checksum/Crc32Unit.h"
#include "platform/FileIo.h"
#include "reading/BackgroundThread.h"
#include "reading/FileDigest.h"
#include "reading/PieceReader.h"
#include "reading/ReadAheadStream.h"
#include "support/ChecksumFixture.h"

namespace vz {
namespace {

using test::RandomBytes;

constexpr std::size_t Block = ReadAheadBlockSize;
// Read as one piece, and large enough to be read in pieces (the last one short).
constexpr std::size_t OnePiece = 3 * Block + 5;
constexpr std::size_t InPieces = 24 * Block + 7;
// Keeps the two sizes on either side of the threshold: if the block size or the limit changes, the
// build stops here instead of both sizes testing the same way of reading.
static_assert(OnePiece < ReadInPiecesMinSize && InPieces >= ReadInPiecesMinSize);

class DigestFileTest : public test::ScratchFolderTest {
protected:
    // Reads `file` for real, from one thread or two, but lets the test act before each read;
    // `before` returns false to fail the read.
    static ReadAtFunction Reader(ReadOnlyFile& file,
                                 std::function<bool(std::int64_t offset)> before) {
        // Holds the file by reference and `before` by value, so the returned function must not
        // outlive the file.
        return [&file, before](void* b, std::size_t n, std::int64_t offset) -> std::ptrdiff_t {
            if (!before(offset)) return -1;
            return file.ReadAt(b, n, offset);
        };
    }
};

TEST_F(DigestFileTest, GivesTheCrcAndStampOfTheWholeFile) {
    for (std::size_t size : {std::size_t{1}, std::size_t{2048}, Block, OnePiece,
                             std::size_t{ReadInPiecesMinSize}, InPieces}) {
        const auto data = RandomBytes(size, static_cast<std::uint32_t>(size));
        const std::string path = WriteFile("f", data);
        const auto digest = DigestFile(path);
        ASSERT_TRUE(digest) << size;
        EXPECT_EQ(digest->crc, ::crc32(0, data.data(), static_cast<uInt>(size))) << size;
        EXPECT_EQ(FileCrc32(path), digest->crc) << size;
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(digest->stamp.inode, st.st_ino);
        EXPECT_EQ(digest->stamp.size, static_cast<std::int64_t>(size));
        EXPECT_EQ(digest->stamp.mtimeNsec, st.st_mtim.tv_nsec);
    }
}

TEST_F(DigestFileTest, ContentHashTellsContentApart) {
    for (std::size_t size : {OnePiece, InPieces}) {
        auto data = RandomBytes(size, 12);
        const auto original = DigestFile(WriteFile("original", data));
        const auto copy = DigestFile(WriteFile("copy", data));
        ASSERT_TRUE(original && copy);
        EXPECT_EQ(original->hash, copy->hash) << size;
        // Below the threshold the hash is the plain XXH3-128 of the bytes, so one library call
        // gives the expected value. The larger size is compared only with other digests.
        if (size == OnePiece) {
            const XXH128_hash_t h = XXH3_128bits(data.data(), size);
            EXPECT_EQ(original->hash, (ContentHash{h.low64, h.high64}));
        }
        for (std::size_t at : {std::size_t{0}, size / 2 + 1, size - 1}) {
            // XOR with 1 flips the lowest bit. The second XOR puts it back ahead of the assertion,
            // so each changed file is exactly one byte away from the original.
            data[at] ^= 1;
            const auto changed = DigestFile(WriteFile("changed", data));
            data[at] ^= 1;
            ASSERT_TRUE(changed);
            EXPECT_NE(changed->hash, original->hash) << size << " byte " << at;
        }
    }
}

// Every piece is read on the calling thread when the background thread is taken.
TEST_F(DigestFileTest, SameDigestWhenTheBackgroundThreadIsBusy) {
    const std::string path = WriteFile("f", RandomBytes(InPieces, 13));
    const auto free = DigestFile(path);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // The job parks the background thread until release is set. It refers to the locals m, cv and
    // release, so they must outlive it; that is why WaitIdle comes before the next assertion,
    // which could leave the test early.
    ASSERT_TRUE(BackgroundThread::Instance().TryRun([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
    }));
    const auto busy = DigestFile(path);
    {
        // Set under the mutex, so the job cannot find the flag false and then miss the
        // notification just before it sleeps.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    BackgroundThread::Instance().WaitIdle();
    ASSERT_TRUE(free && busy);
    EXPECT_EQ(busy->crc, free->crc);
    EXPECT_EQ(busy->hash, free->hash);
}

TEST_F(DigestFileTest, NonEmptyFileWhoseCrcIsZeroIsKept) {
    // CRC-32 is invertible: four bytes chosen from the register bring any prefix to CRC 0.
    std::vector<unsigned char> data = {'d', 'u', 'p'};
    std::uint32_t want = 0xFFFFFFFFu;  // register before the final complement
    for (int k = 0; k < 4; ++k) {      // undo four zero-byte steps
        // A step over a zero byte turns r into (r >> 8) ^ CrcTable[r & 0xFF]. The shift clears the
        // top byte, so the result's top byte comes from the table entry alone. Those top bytes all
        // differ, so exactly one i matches, and it is the low byte r had.
        int i = 0;
        while ((CrcTable[i] >> 24) != (want >> 24)) ++i;
        want = ((want ^ CrcTable[i]) << 8) | static_cast<std::uint32_t>(i);
    }
    // Feeding four bytes acts like XORing them into the register, lowest first, and then taking
    // four zero-byte steps. The wanted register XOR the one reached after the three bytes is
    // therefore what to append. The seven-byte file ends at 0xFFFFFFFF, whose complement is 0.
    const std::uint32_t fix = want ^ UpdateCrc(data.data(), 3, CrcInitial);
    for (int k = 0; k < 4; ++k) data.push_back(static_cast<unsigned char>(fix >> (8 * k)));
    const auto digest = DigestFile(WriteFile("zero", data));
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->crc, 0u);
}

TEST_F(DigestFileTest, NothingForFilesThatAreNotReadableRegularFiles) {
    // The link's target is a regular file with content, so the link is refused for being a link
    // and not for what it leads to.
    WriteFile("target", RandomBytes(10, 9));
    ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // opening it would hang
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    WriteFile("empty", {});
    for (const char* name : {"missing", "link", "fifo", "folder", "empty"})
        EXPECT_FALSE(DigestFile(Path(name))) << name;
}

TEST_F(DigestFileTest, NothingWhenAnyReadFails) {
    for (std::size_t size : {OnePiece, InPieces}) {
        const std::string path = WriteFile("f", RandomBytes(size, 10));
        // The first block, a later one, the first of the second half, the last one.
        for (std::int64_t failAt : {std::size_t{0}, Block, size / 2, size - 1}) {
            ReadOnlyFile file;
            ASSERT_TRUE(file.Open(path));
            EXPECT_FALSE(DigestOpenFile(
                file, Reader(file,
                             [=](std::int64_t offset) {
                                 // False just when offset <= failAt < offset + Block. With failAt
                                 // = Block, the read at 0 passes, since 0 + Block <= Block, and
                                 // the read at Block fails.
                                 return offset + std::int64_t{Block} <= failAt || offset > failAt;
                             })))
                << size << " failing at " << failAt;
        }
    }
}

TEST_F(DigestFileTest, NothingWhenTheFileChangesWhileRead) {
    for (std::size_t size : {OnePiece, InPieces}) {
        const std::string path = WriteFile("f", RandomBytes(size, 11));
        const auto appendByte = [&] { std::ofstream(path, std::ios::app) << 'x'; };
        const auto touch = [&] {
            // Leaves the size as it was, so only the file's times can give this change away.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        };
        for (const auto& change :
             {std::function<void()>(appendByte), std::function<void()>(touch)}) {
            ReadOnlyFile file;
            ASSERT_TRUE(file.Open(path));
            std::once_flag once;
            EXPECT_FALSE(DigestOpenFile(file, Reader(file,
                                                     [&](std::int64_t offset) {
                                                         // Reads may come from two threads: call_once makes
                                                         // the change a single time and holds back any other
                                                         // read past offset 0 until it is done.
                                                         if (offset > 0)
                                                             std::call_once(once, change);
                                                         return true;
                                                     })))
                << size;
        }
    }
}

// Holes are not read, yet a sparse file digests exactly as a copy with its zeros written out,
// so the two still group together.
TEST_F(DigestFileTest, SparseFileDigestsAsItsWrittenOutCopy) {
    constexpr std::int64_t Piece = PieceSize;
    struct Data {
        std::int64_t at;
        std::size_t length;
    };
    struct Case {
        const char* what;
        std::int64_t size;
        std::vector<Data> data;
    };
    const Case cases[] = {
        {"all hole", 6 * Piece, {}},
        {"data first", 6 * Piece + 9, {{0, 4096}}},
        {"data last, short last piece", 5 * Piece + 100, {{5 * Piece + 10, 90}}},
        {"data across a piece boundary", 8 * Piece, {{3 * Piece - 7, 20}, {7 * Piece, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> content(static_cast<std::size_t>(c.size), 0);
        const std::string sparse = Path("sparse");
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        for (const Data& d : c.data) {
            const auto bytes = RandomBytes(d.length, static_cast<std::uint32_t>(d.at));
            std::copy(bytes.begin(), bytes.end(), content.begin() + d.at);
            ASSERT_EQ(::pwrite(fd, bytes.data(), d.length, d.at), static_cast<ssize_t>(d.length));
        }
        ::close(fd);
        const std::string dense = WriteFile("dense", content);

        ReadOnlyFile file;
        ASSERT_TRUE(file.Open(sparse));
        std::atomic<std::int64_t> bytesRead{0};
        const auto fromSparse =
            DigestOpenFile(file, Reader(file, [](std::int64_t) { return true; }));
        const auto counted = DigestOpenFile(
            file, [&](void* b, std::size_t n, std::int64_t offset) -> std::ptrdiff_t {
                const std::ptrdiff_t got = file.ReadAt(b, n, offset);
                if (got > 0) bytesRead += got;
                return got;
            });
        const auto fromDense = DigestFile(dense);
        ASSERT_TRUE(fromSparse && fromDense && counted);
        EXPECT_EQ(fromSparse->crc, ::crc32(0, content.data(), static_cast<uInt>(content.size())));
        EXPECT_EQ(fromSparse->crc, fromDense->crc);
        EXPECT_EQ(fromSparse->hash, fromDense->hash);
        EXPECT_EQ(FileCrc32(sparse), fromDense->crc);
        std::set<std::int64_t> piecesWithData;
        for (const Data& d : c.data) {
            piecesWithData.insert(d.at / Piece);
            // The -1 takes the last byte, not the one after it. The 20 bytes at 3 * Piece - 7 end
            // at 3 * Piece + 12 and so touch pieces 2 and 3; with the byte at 7 * Piece the set
            // holds three pieces.
            piecesWithData.insert((d.at + static_cast<std::int64_t>(d.length) - 1) / Piece);
        }
        // Reading whole pieces is allowed, reading a piece without data is not. For the all-hole
        // file the set is empty, so not one byte may be read.
        EXPECT_LE(bytesRead, static_cast<std::int64_t>(piecesWithData.size()) * Piece)
            << "holes were read";
    }
}

}  // namespace
}  // namespace vz
