/*
 * Checks the digest of a file against zlib, xxHash and stat, and checks that no digest comes back
 * when the file is unsuitable, a read fails or the file changes midway. The last two cases go
 * through Reader, which wraps the real reads so that a test can fail one or alter the file at a
 * chosen call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>
#include <zlib.h>

#include <cstring>
#include <fstream>

#include "ChecksumFixture.h"
#include "platform/FileIo.h"
#include "search/Crc32Unit.h"
#include "search/FileDigest.h"

namespace vz {
namespace {

using testing::RandomBytes;

class DigestFileTest : public testing::ScratchFolderTest {
protected:
    // Reads `file` for real, but lets the test act before each read.
    template <typename BeforeRead>
    ReadFunction Reader(ReadOnlyFile& file, BeforeRead before) {
        // The closure carries its own call counter, starting at 0, and reports -1 like a failed
        // read when before returns false. It holds the file by reference, so the file has to
        // outlive it.
        return [&file, before, calls = 0](void* b, std::size_t n) mutable -> std::ptrdiff_t {
            if (!before(calls++)) return -1;
            return file.Read(b, n);
        };
    }
};

TEST_F(DigestFileTest, GivesCrcContentHashAndStampFromOneRead) {
    // One byte, a part of a block, exactly one block, and two lengths that end in a partial block.
    for (std::size_t size : {std::size_t{1}, std::size_t{2048}, ReadAheadBlockSize,
                             3 * ReadAheadBlockSize + 5, 9 * ReadAheadBlockSize + 7}) {
        const auto data = RandomBytes(size, static_cast<std::uint32_t>(size));
        const std::string path = WriteFile("f", data);
        const auto digest = DigestFile(path);
        ASSERT_TRUE(digest) << size;
        EXPECT_EQ(digest->crc, ::crc32(0, data.data(), static_cast<uInt>(size))) << size;
        const XXH128_hash_t h = XXH3_128bits(data.data(), size);
        EXPECT_EQ(digest->hash, (ContentHash{h.low64, h.high64})) << size;
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(digest->stamp.inode, st.st_ino);
        EXPECT_EQ(digest->stamp.size, static_cast<std::int64_t>(size));
        EXPECT_EQ(digest->stamp.mtimeNsec, st.st_mtim.tv_nsec);
    }
}

TEST_F(DigestFileTest, NonEmptyFileWhoseCrcIsZeroIsKept) {
    // CRC-32 is invertible: four bytes chosen from the register bring any prefix to CRC 0.
    std::vector<unsigned char> data = {'d', 'u', 'p'};
    std::uint32_t want = 0xFFFFFFFFu;  // register before the final complement
    for (int k = 0; k < 4; ++k) {      // undo four zero-byte steps
        // A step with a zero byte shifts the register right by 8 and XORs in a table entry, so the
        // top byte of the result comes from that entry alone. The top bytes of the table are all
        // different, so the search finds the one index, which is also the low byte that was
        // shifted out.
        int i = 0;
        while ((CrcTable[i] >> 24) != (want >> 24)) ++i;
        want = ((want ^ CrcTable[i]) << 8) | static_cast<std::uint32_t>(i);
    }
    // A data byte is XORed into the low end of the register, so feeding the bytes of this
    // difference, lowest first, has the effect of four zero bytes fed to want. That ends at
    // 0xFFFFFFFF, whose complement is 0.
    const std::uint32_t fix = want ^ UpdateCrc(data.data(), 3, CrcInitial);
    for (int k = 0; k < 4; ++k) data.push_back(static_cast<unsigned char>(fix >> (8 * k)));
    const auto digest = DigestFile(WriteFile("zero", data));
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->crc, 0u);
}

TEST_F(DigestFileTest, NothingForFilesThatAreNotReadableRegularFiles) {
    WriteFile("target", RandomBytes(10, 9));
    // The link points to a file that could be read, so it is refused for being a link.
    ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // opening it would hang
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    WriteFile("empty", {});
    for (const char* name : {"missing", "link", "fifo", "folder", "empty"})
        EXPECT_FALSE(DigestFile(Path(name))) << name;
}

// Small enough to be read by the caller, and large enough for the background thread.
constexpr std::size_t SizesRead[] = {3 * ReadAheadBlockSize, 9 * ReadAheadBlockSize};

TEST_F(DigestFileTest, NothingWhenAnyReadFails) {
    for (std::size_t size : SizesRead) {
        const std::string path = WriteFile("f", RandomBytes(size, 10));
        // If the digest made fewer than three reads, the last round would succeed and fail the
        // test.
        for (int failingCall : {0, 1, 2}) {
            ReadOnlyFile file;
            ASSERT_TRUE(file.Open(path));
            EXPECT_FALSE(
                DigestOpenFile(file, Reader(file, [=](int call) { return call != failingCall; })))
                << size << " failing call " << failingCall;
        }
    }
}

TEST_F(DigestFileTest, NothingWhenTheFileChangesWhileRead) {
    for (std::size_t size : SizesRead) {
        const std::string path = WriteFile("f", RandomBytes(size, 11));
        const auto appendByte = [&] { std::ofstream(path, std::ios::app) << 'x'; };
        const auto touch = [&] {
            // Leaves the size and the bytes alone and moves only the modification time, so a check
            // of the size wouldn't notice it.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        };
        for (const auto& change :
             {std::function<void()>(appendByte), std::function<void()>(touch)}) {
            ReadOnlyFile file;
            ASSERT_TRUE(file.Open(path));
            EXPECT_FALSE(DigestOpenFile(file, Reader(file,
                                                     [&](int call) {
                                                         // The change comes before the second read, when the
                                                         // first bytes have already been taken from the
                                                         // unchanged file.
                                                         if (call == 1) change();
                                                         return true;
                                                     })))
                << size;
        }
    }
}

}  // namespace
}  // namespace vz
