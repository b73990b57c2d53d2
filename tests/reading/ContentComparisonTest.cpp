/*
 * Checks SameBytes on pairs of real files built by MakeSparse, from 3000 bytes or so up to a
 * terabyte. The table-driven tests rewrite two files for each case, open them read-only and
 * compare them in both directions against an expected length, so that holes, written zeros and
 * wrong sizes are met on either side. The last test goes one level up: it hands two equal sparse
 * files to RemoveCheckedCopies and records through CountingProgress what is reported on the way.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FolderHandle.h"
#include "reading/ContentComparison.h"
#include "removal/VerifiedRemoval.h"
#include "support/TempTree.h"

namespace vz {
namespace {

constexpr std::int64_t TiB = std::int64_t(1) << 40;
constexpr std::int64_t MiB = std::int64_t(1) << 20;

struct Write {
    std::int64_t offset;
    std::string bytes;
};

// A sparse file of `size` bytes holding only `writes`; false when the file system refuses.
bool MakeSparse(const std::string& path, std::int64_t size, const std::vector<Write>& writes) {
    // O_TRUNC matters because the tables reuse the same two paths: without it, blocks written for
    // an earlier case would survive into the next. ftruncate then grows the emptied file, so all
    // of it reads as zeros until the writes land.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.IsOpen() || ::ftruncate(fd.Get(), size) != 0) return false;
    for (const Write& w : writes)
        if (::pwrite(fd.Get(), w.bytes.data(), w.bytes.size(), w.offset) !=
            static_cast<ssize_t>(w.bytes.size()))
            return false;
    return true;
}

const std::string Block(64 * 1024, 'x');
const std::string Zeros(64 * 1024, '\0');

// Two files of a terabyte with a few blocks written: read whole, each would take hours.
TEST(ContentComparisonTest, SparseFilesAreComparedByTheirDataAlone) {
    struct Case {
        const char* what;
        std::vector<Write> a, b;
        bool same;
    };
    // Differs from Block in its last byte alone, so only a comparison that gets as far as byte
    // 65535 of the data can tell them apart.
    const std::string almost = Block.substr(0, Block.size() - 1) + 'y';
    const Case cases[] = {
        {"no data at all", {}, {}, true},
        {"the same blocks", {{0, Block}, {TiB / 2, Block}}, {{0, Block}, {TiB / 2, Block}}, true},
        {"zeros written where the other has a hole",
         {{MiB, Block}, {3 * MiB, Zeros}},
         {{MiB, Block}},
         true},
        {"a block straddling the other's hole and data",
         {{5 * MiB, Zeros + Block}},
         {{5 * MiB + std::int64_t(Zeros.size()), Block}},
         true},
        {"one byte differs in a block", {{TiB / 3, Block}}, {{TiB / 3, almost}}, false},
        {"data against a hole", {{TiB / 4, Block}}, {}, false},
        {"the last byte against a hole", {{TiB - 1, "z"}}, {}, false},
        {"the same data at other offsets", {{MiB, Block}}, {{2 * MiB, Block}}, false},
    };
    test::TempTree tree;
    for (const Case& c : cases) {
        ASSERT_TRUE(MakeSparse(tree.Path("a"), TiB, c.a)) << c.what;
        ASSERT_TRUE(MakeSparse(tree.Path("b"), TiB, c.b)) << c.what;
        UniqueFd a(::open(tree.Path("a").c_str(), O_RDONLY | O_CLOEXEC));
        UniqueFd b(::open(tree.Path("b").c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(SameBytes(a.Get(), b.Get(), TiB), c.same) << c.what;
        // Swapping the arguments moves the hole to the other side. A walk that followed only the
        // first file's data would find nothing to compare in one of the two directions.
        EXPECT_EQ(SameBytes(b.Get(), a.Get(), TiB), c.same) << c.what << ", the other way";
    }
}

TEST(ContentComparisonTest, AFileOfAnotherLengthThanExpectedDiffers) {
    test::TempTree tree;
    ASSERT_TRUE(MakeSparse(tree.Path("a"), 4 * MiB, {{0, Block}}));
    ASSERT_TRUE(MakeSparse(tree.Path("b"), 4 * MiB + 1, {{0, Block}}));
    UniqueFd a(::open(tree.Path("a").c_str(), O_RDONLY | O_CLOEXEC));
    UniqueFd b(::open(tree.Path("b").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(SameBytes(a.Get(), b.Get(), 4 * MiB));
    // One file stands on both sides here, so the contents agree and only the expected length, a
    // byte too long, can make the answer false.
    EXPECT_FALSE(SameBytes(a.Get(), a.Get(), 4 * MiB + 1));
}

// A file smaller than a block is read whole in one go: its length, a last byte and a hole
// still tell.
TEST(ContentComparisonTest, ASmallFileIsComparedWholeAndByItsLength) {
    struct Case {
        const char* what;
        std::int64_t sizeA, sizeB;
        std::vector<Write> a, b;
        std::int64_t expected;
        bool same;
    };
    // The second size is 262143, so the case that adds one byte sets a file just under 256 KiB
    // against one of exactly 256 KiB.
    const std::int64_t small = 3000, justBelowABlock = 256 * 1024 - 1;
    const Case cases[] = {
        {"the same bytes", small, small, {{0, "abc"}}, {{0, "abc"}}, small, true},
        {"the last byte differs",
         small,
         small,
         {{small - 1, "a"}},
         {{small - 1, "b"}},
         small,
         false},
        {"a hole against zeros",
         small,
         small,
         {{0, "a"}, {2000, Zeros.substr(0, 999)}},
         {{0, "a"}},
         small,
         true},
        {"one byte longer than expected", small, small + 1, {}, {}, small, false},
        {"one byte shorter than expected", small - 1, small, {}, {}, small, false},
        {"just below a block, the same",
         justBelowABlock,
         justBelowABlock,
         {{7, "x"}},
         {{7, "x"}},
         justBelowABlock,
         true},
        {"just below a block, one longer",
         justBelowABlock,
         justBelowABlock + 1,
         {},
         {},
         justBelowABlock,
         false},
    };
    test::TempTree tree;
    for (const Case& c : cases) {
        ASSERT_TRUE(MakeSparse(tree.Path("a"), c.sizeA, c.a)) << c.what;
        ASSERT_TRUE(MakeSparse(tree.Path("b"), c.sizeB, c.b)) << c.what;
        UniqueFd a(::open(tree.Path("a").c_str(), O_RDONLY | O_CLOEXEC));
        UniqueFd b(::open(tree.Path("b").c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(SameBytes(a.Get(), b.Get(), c.expected), c.same) << c.what;
        EXPECT_EQ(SameBytes(b.Get(), a.Get(), c.expected), c.same) << c.what << ", the other way";
    }
}

// Started and Advanced overwrite what they stored before, so the test sees the latest values; the
// endings are counted instead, to tell one call from none or several.
class CountingProgress : public VerifyProgress {
public:
    void Started(const std::string& checked, const std::string& kept, std::int64_t size) override {
        paths = checked + " " + kept;
        total = size;
    }
    void Advanced(std::int64_t done) override { last = done; }
    void Ended() override { ++ended; }

    std::string paths;
    std::int64_t total = 0, last = 0;
    int ended = 0;
};

TEST(ContentComparisonTest, ATerabyteSparseCopyIsRemovedAndTheComparisonReported) {
    test::TempTree tree;
    ASSERT_TRUE(MakeSparse(tree.Path("keep"), TiB, {{TiB / 2, Block}}));
    ASSERT_TRUE(MakeSparse(tree.Path("copy"), TiB, {{TiB / 2, Block}}));
    CountingProgress progress;
    ActRequest request;
    request.progress = &progress;
    const std::vector<GroupMember> group{{tree.Path("keep"), false, std::nullopt},
                                         {tree.Path("copy"), true, std::nullopt}};
    // Index 1 is the copy's place in the group. at() throws if there is no such result, which
    // fails the test instead of reading past the end.
    const ActResult result = RemoveCheckedCopies(group, request, SystemRemoval()).at(1);
    EXPECT_EQ(result.outcome, ActOutcome::Done) << result.reason;
    EXPECT_EQ(progress.paths, tree.Path("copy") + " " + tree.Path("keep"));
    EXPECT_EQ(progress.total, TiB);
    // Progress has to arrive at the full terabyte although only 64 KiB was written, so holes must
    // count as done.
    EXPECT_EQ(progress.last, TiB);
    EXPECT_EQ(progress.ended, 1);
}

}  // namespace
}  // namespace vz
