#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "checksum/KeyedHash.h"
#include "compare/CompareFiles.h"
#include "compare/FileJobs.h"
#include "grouping/ListDuplicates.h"
#include "grouping/OrderedGroups.h"
#include "reading/Lockstep.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"
#include "support/ForgedCollision.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::TempTree;

const RegionalFormat IsoFormat{"%Y-%m-%d", "%H:%M:%S", "."};

class Rows : public NoProgress {
public:
    ScanResult result;
};

std::set<std::set<std::string>> GroupsOf(const Rows& rows) {
    std::set<std::set<std::string>> groups;
    for (const ResultGroup& group : rows.result.groups) {
        std::set<std::string> names;
        for (std::uint32_t i = group.begin; i < group.end; ++i)
            names.insert(rows.result.files[i].name);
        groups.insert(names);
    }
    return groups;
}

// Files made to share size, CRC-32 and hash with files of other bytes, as a forger would: the
// checksums are set by hand, so only the bytes can tell them apart.
TEST(Proof, FilesSharingEveryChecksumButNotTheirBytesAreNeverGrouped) {
    TempTree tree;
    const std::string bytes(20000, 'a');
    tree.File("a", bytes);
    tree.File("copy", bytes);
    tree.File("forged", bytes.substr(1) + "b");
    tree.File("forgedCopy", bytes.substr(1) + "b");
    tree.File("other", std::string(19999, 'a') + "c");
    ScanSettings settings;
    CandidateLists lists;
    NoProgress quiet;
    FolderWalker(settings, lists, quiet, nullptr, WalkMode::ListOnly).ScanFolder(tree.Root());
    std::vector<std::uint32_t> records;
    for (std::uint32_t i = 0; i < lists.Count(); ++i) {
        lists.SetChecksums(i, 7, ContentHash{1, 2});
        records.push_back(i);
    }

    ProofClasses classes;
    FileComparer comparer(lists, quiet, SystemFileOpener(), false);
    ASSERT_TRUE(comparer.ProveContents(records, classes));

    const std::set<std::set<std::string>> expected{{"a", "copy"}, {"forged", "forgedCopy"}};
    Rows ordered;
    ListOrderedDuplicates(lists, records, classes, ordered, ordered.result);
    EXPECT_EQ(GroupsOf(ordered), expected);
    Rows original;  // the every-file mode's grouping
    ListDuplicates(lists, classes, original, original.result);
    EXPECT_EQ(GroupsOf(original), expected);
}

void WriteAt(const std::string& path, off_t offset, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Files made to share CRC-32 and XXH3-128 (and their size): the scan groups only true copies,
// in either mode, read in one go or in pieces.
TEST(Proof, ForgedCollisionsNeverShareAGroup) {
    TempTree tree;
    for (const auto& [size, block] : {std::make_pair(std::size_t{64} << 10, std::size_t{20}),
                                      std::make_pair(std::size_t{5} << 20, std::size_t{3000})}) {
        const auto [original, forged] = test::ForgedCollision(size, block);
        ASSERT_NE(original, forged);
        ASSERT_EQ(test::CrcOf(original), test::CrcOf(forged));
        const std::string name = std::to_string(size);
        tree.File(name + "-original", original);
        tree.File(name + "-copy", original);
        tree.File(name + "-forged", forged);
    }
    for (const bool readAll : {false, true}) {
        ScanSettings settings;
        settings.ReadAll = readAll;
        CandidateLists lists;
        Rows rows;
        ScanPipeline(settings, rows, rows).Run({tree.Root()}, lists, rows.result);
        EXPECT_EQ(GroupsOf(rows),
                  (std::set<std::set<std::string>>{{"65536-original", "65536-copy"},
                                                   {"5242880-original", "5242880-copy"}}))
            << (readAll ? "reading every file" : "size first");
    }
}

// The first file read for its checksums, the others beside it and compared: a difference in
// any block is found, and a file written to behind the comparison proves nothing.
TEST(Proof, FilesReadSideBySideAreEqualOnlyWhenEveryByteIs) {
    TempTree tree;
    constexpr off_t Size = 9 << 20;  // several pieces
    constexpr off_t Middle = Size / 2;
    struct SideBySide {
        const char* name;
        std::vector<std::pair<off_t, std::string>> blocks;
        bool same;
        bool rewrittenBehindTheRead = false;  // its first bytes, once they were compared
    };
    const std::vector<SideBySide> files = {
        {"first", {{0, "head"}, {Middle, "middle"}, {Size - 4, "tail"}}, true},
        {"copy", {{0, "head"}, {Middle, "middle"}, {Size - 4, "tail"}}, true},
        {"zerosWritten",
         {{0, "head"}, {Middle, "middle"}, {5 << 20, std::string(4096, '\0')}, {Size - 4, "tail"}},
         true},
        {"dataInTheFirstsHole",
         {{0, "head"}, {Middle, "middle"}, {5 << 20, "x"}, {Size - 4, "tail"}},
         false},
        {"middleBlock", {{0, "head"}, {Middle, "midd1e"}, {Size - 4, "tail"}}, false},
        {"lastByte", {{0, "head"}, {Middle, "middle"}, {Size - 4, "tair"}}, false},
        {"rewrittenBehindTheRead",
         {{0, "head"}, {Middle, "middle"}, {Size - 4, "tail"}},
         false,
         true},
    };
    for (const SideBySide& file : files) {
        WriteAt(tree.Path(file.name), 0, "");
        ASSERT_EQ(truncate(tree.Path(file.name).c_str(), Size), 0);
        for (const auto& [offset, bytes] : file.blocks)
            WriteAt(tree.Path(file.name), offset, bytes);
    }
    std::vector<ReadOnlyFile> opened(files.size());
    std::vector<ReadOnlyFile*> others;
    for (std::size_t k = 0; k < files.size(); ++k) {
        ASSERT_TRUE(opened[k].Open(tree.Path(files[k].name)));
        if (k > 0) others.push_back(&opened[k]);
    }
    // Asked after the first piece, whose bytes have been compared by then. The date is set as
    // well: a write within the clock's tick may leave it as it was.
    bool rewritten = false;
    const KeepReadingFunction rewrite = [&] {
        for (const SideBySide& file : files) {
            if (!file.rewrittenBehindTheRead || rewritten) continue;
            WriteAt(tree.Path(file.name), 0, "HEAD");
            tree.SetModified(file.name, 1000000000);
        }
        rewritten = true;
        return true;
    };

    const LockstepRead read = ReadInLockstep(opened[0], others, rewrite, nullptr);

    ASSERT_TRUE(read.first);
    EXPECT_TRUE(rewritten);
    EXPECT_EQ(read.first->stamp.size, Size);
    ASSERT_EQ(read.same.size(), others.size());
    for (std::size_t k = 0; k < others.size(); ++k)
        EXPECT_EQ(read.same[k], files[k + 1].same) << files[k + 1].name;
}

TEST(KeyedHash, IsSipHash128UnderTheGivenKey) {
    // The reference implementation's first vector: key 00 01 ... 0f, empty message.
    const SipKey key{0x0706050403020100u, 0x0f0e0d0c0b0a0908u};
    const ContentHash hash = SipHash128(key, "", 0);
    EXPECT_EQ(hash.low, 0xe6a825ba047f81a3u);
    EXPECT_EQ(hash.high, 0x930255c71472f66du);
}

}  // namespace
}  // namespace vz
