/*
 * Checks the CRC-32 code against zlib's crc32 as the reference, from the bare register update up
 * to whole files. The update methods are gathered in one list and run over the same random data at
 * varying offsets, lengths and splits. They work on a raw register that starts at CrcInitial and
 * must be complemented to give zlib's value. The stream tests feed data from memory to StreamCrc,
 * to pin down how many requests it makes and what short or failed reads do to the result.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "checksum/Crc32Fold.h"
#include "checksum/Crc32Unit.h"
#include "reading/FileDigest.h"
#include "reading/ReadAheadStream.h"
#include "support/ChecksumFixture.h"

namespace vz {
namespace {

using test::RandomBytes;

// zlib complements inside and returns a finished value, so a start of 0 here matches the
// complement of a register started from CrcInitial.
std::uint32_t ZlibCrc(const unsigned char* p, std::size_t n) {
    return static_cast<std::uint32_t>(::crc32(0, p, static_cast<uInt>(n)));
}

struct Method {
    std::string name;
    std::uint32_t (*update)(const unsigned char*, std::size_t, std::uint32_t);
};

std::uint32_t Dispatched(const unsigned char* p, std::size_t n, std::uint32_t crc) {
    return UpdateCrc(p, static_cast<std::int32_t>(n), crc);
}
std::uint32_t Portable(const unsigned char* p, std::size_t n, std::uint32_t crc) {
    return UpdateCrcPortable(p, static_cast<std::int32_t>(n), crc);
}

// UpdateCrc as chosen for this CPU, the portable fallback, and every folding method this
// CPU runs, each called directly.
std::vector<Method> MethodsToCheck() {
    std::vector<Method> methods{{"UpdateCrc", Dispatched}, {"portable", Portable}};
    // A method joins the list only if supported() says so, as running instructions the CPU lacks
    // would kill the test program.
    for (const FoldedMethod& m : FoldedMethods())
        if (m.supported()) methods.push_back({m.name, m.update});
    return methods;
}

// Each entry is its index after eight shift steps. For 128 the single bit reaches the bottom after
// seven shifts, and the eighth turns it into the polynomial itself.
TEST(CrcTable, IsTheReflectedTableOfPolynomialEdb88320) {
    EXPECT_EQ(CrcTable[0], 0u);
    EXPECT_EQ(CrcTable[1], 0x77073096u);
    EXPECT_EQ(CrcTable[128], 0xEDB88320u);
    EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
}

TEST(UpdateCrc, MatchesZlibOverRandomLengthsAndAlignments) {
    const auto data = RandomBytes(140000, 1);
    std::mt19937 rng(2);
    for (const Method& m : MethodsToCheck()) {
        for (int i = 0; i < 400; ++i) {
            // Offset and length reach at most 63 + 134999 = 135062, within the 140000 bytes. Odd
            // rounds stay under 1100 bytes, so that short lengths get their share.
            const std::size_t offset = rng() % 64;
            const std::size_t length = (i % 2) ? rng() % 1100 : rng() % 135000;
            const unsigned char* p = data.data() + offset;
            ASSERT_EQ(~m.update(p, length, CrcInitial), ZlibCrc(p, length))
                << m.name << " offset " << offset << " length " << length;
        }
    }
}

TEST(UpdateCrc, BufferSplitInTwoEqualsOnePass) {
    const auto data = RandomBytes(20000, 3);
    std::mt19937 rng(4);
    for (const Method& m : MethodsToCheck()) {
        const std::uint32_t whole = m.update(data.data(), data.size(), CrcInitial);
        for (int i = 0; i < 200; ++i) {
            const std::size_t split = rng() % (data.size() + 1);
            const std::uint32_t first = m.update(data.data(), split, CrcInitial);
            ASSERT_EQ(m.update(data.data() + split, data.size() - split, first), whole)
                << m.name << " split at " << split;
            // Or checksummed apart and joined.
            const std::uint32_t second = m.update(data.data() + split, data.size() - split, 0);
            // The second part starts from 0, not CrcInitial, because the initial value is already
            // in first. ShiftCrc carries first over the length of the second part, and XOR joins
            // the two.
            ASSERT_EQ(ShiftCrc(first, data.size() - split) ^ second, whole)
                << m.name << " joined at " << split;
        }
    }
}

TEST(UpdateCrc, CountOfZeroOrLessLeavesTheRegisterUnchanged) {
    const unsigned char byte = 0x5A;
    // Only one byte lies behind the pointer, so a negative count taken for a large unsigned size
    // would read far past it.
    for (std::int32_t count : {0, -1, INT_MIN}) {
        EXPECT_EQ(UpdateCrc(&byte, count, 0x12345678u), 0x12345678u);
        EXPECT_EQ(UpdateCrcPortable(&byte, count, 0x12345678u), 0x12345678u);
    }
}

// Serves `data` in requests, counting them; fails every read from `failAt` on.
class CountingStream : public ByteStream {
public:
    explicit CountingStream(std::vector<unsigned char> data, int failAt = INT_MAX)
        : data_(std::move(data)), failAt_(failAt) {}
    int Read(void* buffer, int count) override {
        // Failed requests are counted too, and failAt counts from 0: with 1, the first read
        // succeeds and the second fails.
        if (requests++ >= failAt_) return -1;
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(count), data_.size() - pos_);
        if (n > 0) std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<int>(n);
    }
    int requests = 0;

private:
    std::vector<unsigned char> data_;
    std::size_t pos_ = 0;
    int failAt_;
};

TEST(StreamCrc, AsksFor2048ByteRequestsUntilTheFirstShortOne) {
    struct Case {
        std::size_t size;
        int requests;
    };
    // A full request cannot show the end: 2048 bytes need a second one that returns 0, while 2047
    // end at the first.
    for (const Case c : {Case{0, 1}, {2047, 1}, {2048, 2}, {2049, 2}, {4096, 3}}) {
        const auto data = RandomBytes(c.size, 5);
        CountingStream stream(data);
        EXPECT_EQ(~StreamCrc(stream, CrcInitial), ZlibCrc(data.data(), data.size())) << c.size;
        EXPECT_EQ(stream.requests, c.requests) << c.size;
    }
}

TEST(StreamCrc, FailedReadEndsTheStreamLikeItsEnd) {
    const auto data = RandomBytes(5000, 6);
    CountingStream failsFirst(data, 0);
    EXPECT_EQ(StreamCrc(failsFirst, CrcInitial), CrcInitial);
    CountingStream failsSecond(data, 1);
    EXPECT_EQ(~StreamCrc(failsSecond, CrcInitial), ZlibCrc(data.data(), 2048));
}

// The read-ahead stream must give the same register as plain 2048-byte requests, however the
// reads below it are cut.
TEST(StreamCrc, ReadAheadStreamEqualsPlainRequests) {
    constexpr std::size_t block = ReadAheadBlockSize;
    for (std::size_t size :
         {std::size_t{1}, std::size_t{2048}, block - 1, block, block + 1, 4 * block + 2049}) {
        const auto data = RandomBytes(size, static_cast<std::uint32_t>(size));
        // Cuts of 1000 bytes are shorter than StreamCrc's requests, and StreamCrc stops at the
        // first short answer, so the stream has to gather several reads to fill one request.
        for (std::size_t cut : {std::size_t{1000}, std::size_t{65543}, size}) {
            std::size_t pos = 0;
            ReadAheadStream stream(
                [&](void* b, std::size_t n) {
                    n = std::min({n, cut, data.size() - pos});
                    std::memcpy(b, data.data() + pos, n);
                    pos += n;
                    return static_cast<std::ptrdiff_t>(n);
                },
                ThreadReadAheadBuffer());
            EXPECT_EQ(~StreamCrc(stream, CrcInitial), ZlibCrc(data.data(), size))
                << size << " cut " << cut;
            EXPECT_FALSE(stream.Failed());
            EXPECT_EQ(stream.BytesRead(), size);
        }
    }
}

class FileCrc32Test : public test::ScratchFolderTest {};

TEST_F(FileCrc32Test, GivesTheCrcOfTheWholeFile) {
    for (std::size_t size : {std::size_t{0}, std::size_t{2048}, std::size_t{300001}}) {
        const auto data = RandomBytes(size, 8);
        // FileCrc32 returns the finished value, so nothing is complemented here; the empty file
        // gives 0.
        EXPECT_EQ(FileCrc32(WriteFile("f", data)), ZlibCrc(data.data(), size)) << size;
    }
}

TEST_F(FileCrc32Test, FileThatCannotBeOpenedThrows) {
    EXPECT_THROW(FileCrc32(Path("missing")), FileOpenError);
    EXPECT_THROW(FileCrc32(Folder()), FileOpenError);
}

}  // namespace
}  // namespace vz
