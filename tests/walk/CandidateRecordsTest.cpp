#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "reading/FileDigest.h"
#include "walk/SeenFiles.h"

namespace vz {
namespace {

// Names of every length, folders that come back after a subfolder, across several chunks of
// records: each record gives back exactly what was appended.
TEST(CandidateLists, GiveBackEveryRecordAsAppended) {
    CandidateLists lists;
    const auto folderOf = [](std::size_t k) {
        return k % 7 == 3 ? std::string("/a/sub/") : "/a/" + std::to_string(k / 1000) + "/";
    };
    const auto nameOf = [](std::size_t k) { return std::string(k % 255 + 1, char('a' + k % 26)); };
    const std::size_t count = 10000;
    for (std::size_t k = 0; k < count; ++k) {
        FileDigest digest;
        digest.crc = static_cast<std::uint32_t>(k * 2654435761u);
        digest.hash = {k, ~k};
        digest.stamp = {k, k + 1, static_cast<std::int64_t>(k) * 3, -5, 999999999, 7, 8};
        lists.Append(folderOf(k), nameOf(k), digest.stamp);
        lists.SetChecksums(k, digest.crc, digest.hash);
    }
    ASSERT_EQ(lists.Count(), count);
    for (std::size_t k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(lists.FolderName(k), folderOf(k));
        ASSERT_EQ(lists.FileName(k), nameOf(k));
        ASSERT_EQ(lists.FilePath(k), folderOf(k) + nameOf(k));
        ASSERT_EQ(lists.FileCrc(k), static_cast<std::uint32_t>(k * 2654435761u));
        ASSERT_EQ(lists.FileDate(k), PackedFromUnixTime(-5));
        ASSERT_EQ(lists.Hash(k), (ContentHash{k, ~k}));
        ASSERT_EQ(lists.Stamp(k),
                  (FileStamp{k, k + 1, static_cast<std::int64_t>(k) * 3, -5, 999999999, 7, 8}));
    }
    // Cleared, it holds nothing and starts over.
    lists.SetRoot(3);
    lists.Clear();
    EXPECT_EQ(lists.Count(), 0u);
    lists.Append("/b/", "x", FileStamp{});
    EXPECT_EQ(lists.FilePath(0), "/b/x");
    EXPECT_EQ(lists.Root(0), 0u);
}

// Enough files to make the table grow several times; identities that differ only in the
// device or only in the inode must not be taken for each other.
TEST(SeenFiles, FindsEveryRecordedIdentityAndNoOther) {
    CandidateLists lists;
    SeenFiles seen(lists);
    const std::uint64_t count = 5000;
    for (std::uint64_t k = 0; k < count; ++k) {
        FileDigest digest;
        digest.stamp.device = 1 + k % 2;
        digest.stamp.inode = 100 + k / 2 * 8;  // steps, like inode numbers often run
        ASSERT_FALSE(seen.Contains(digest.stamp.device, digest.stamp.inode)) << k;
        lists.Append("/d/f" + std::to_string(k), digest.stamp);
        lists.SetChecksums(lists.Count() - 1, digest.crc, digest.hash);
        seen.Insert(lists.Count() - 1);
    }
    for (std::uint64_t k = 0; k < count; ++k) {
        EXPECT_TRUE(seen.Contains(1 + k % 2, 100 + k / 2 * 8)) << k;
        EXPECT_FALSE(seen.Contains(1 + k % 2, 101 + k / 2 * 8)) << k;
        EXPECT_FALSE(seen.Contains(3, 100 + k / 2 * 8)) << k;
    }
}

}  // namespace
}  // namespace vz
