#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/ColdCache.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::TempTree;

constexpr int Files = 64;
constexpr std::size_t FileSize = 8192;

class ColdCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < Files; ++k) {
            tree.File("f" + std::to_string(k),
                      std::string(FileSize, static_cast<char>('a' + k % 26)));
            const int fd = open(tree.Path("f" + std::to_string(k)).c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            fsync(fd);  // pages still dirty are not dropped
            close(fd);
        }
    }

    // Reads every file once; `evict` first drops its pages from the page cache.
    void ReadAll(bool evict) const {
        std::vector<char> buffer(FileSize);
        for (int k = 0; k < Files; ++k) {
            const int fd = open(tree.Path("f" + std::to_string(k)).c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            if (evict) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            EXPECT_EQ(read(fd, buffer.data(), buffer.size()), static_cast<ssize_t>(FileSize));
            close(fd);
        }
    }

    TempTree tree;
};

// The busiest warm batches still ask the disk for nothing; files out of the cache are found
// out in the batch that read them, and the batch after them, warm again, is judged warm.
TEST_F(ColdCacheTest, EachBatchIsJudgedByWhatItHadTheDiskRead) {
    const std::uint64_t before = DeviceBytesRead();
    ReadAll(true);
    if (DeviceBytesRead() == before) GTEST_SKIP() << "the temporary folder is on no block device";
    ColdCacheDetector detector;
    struct Batch {
        bool evict, cold;
    };
    const Batch batches[] = {{false, false}, {false, false}, {true, true},
                             {false, false}, {true, true},   {false, false}};
    for (int round = 0; round < 20; ++round) {
        for (const Batch& batch : batches) {
            SCOPED_TRACE(std::string(batch.evict ? "evicted" : "warm") + ", round " +
                         std::to_string(round));
            ReadAll(batch.evict);
            EXPECT_EQ(detector.Judge(Files), batch.cold);
        }
    }
    EXPECT_FALSE(detector.Judge(0)) << "an empty batch says nothing";
}

}  // namespace
}  // namespace vz
