#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "compare/ParallelReads.h"
#include "search/NoProgress.h"

namespace vz {
namespace {

// Cancel pressed once `after` tasks have run.
class CancelAfter : public NoProgress {
public:
    explicit CancelAfter(std::size_t after) : after_(after) {}
    bool ScanRunning() override { return ran < after_; }
    std::atomic<std::size_t> ran{0};

private:
    const std::size_t after_;
};

std::unique_ptr<std::atomic<int>[]> Counters(std::size_t count) {
    std::unique_ptr<std::atomic<int>[]> counters(new std::atomic<int>[count]);
    for (std::size_t k = 0; k < count; ++k) counters[k] = 0;
    return counters;
}

// The threads outlive each run and each batch: every stage's tasks still run once each, with
// batches wanting fewer threads than are started, as many, and more.
TEST(ParallelReadsTest, EveryTaskOfEveryRunRunsOnce) {
    for (const bool cold : {false, true}) {
        NoProgress observer;
        ParallelReads reads(observer, cold, 3, 6);
        for (const std::size_t count : {1, 2, 33, 5, 700, 31, 300, 1}) {
            const auto runs = Counters(count);
            EXPECT_TRUE(reads.Run(
                count, [&](std::size_t k) { ++runs[k]; }, CompareProgress{}));
            for (std::size_t k = 0; k < count; ++k)
                ASSERT_EQ(runs[k], 1) << "task " << k << " of " << count << ", cold " << cold;
        }
    }
}

// Cancel within the first batch: the later batches are never given to the threads, a run
// after it stops too, and the threads still end with the comparer.
TEST(ParallelReadsTest, CancelLeavesTheLaterBatchesUnread) {
    CancelAfter observer(5);
    ParallelReads reads(observer, false, 4, 8);
    const std::size_t count = 1000;
    const auto runs = Counters(count);
    EXPECT_FALSE(reads.Run(
        count,
        [&](std::size_t k) {
            ++observer.ran;
            ++runs[k];
        },
        CompareProgress{}));
    std::size_t ran = 0;
    for (std::size_t k = 0; k < count; ++k) {
        ASSERT_LE(runs[k], 1);
        ran += static_cast<std::size_t>(runs[k]);
    }
    EXPECT_LT(ran, count / 2);
    EXPECT_FALSE(reads.Run(
        count, [&](std::size_t k) { ++runs[k]; }, CompareProgress{}));
}

}  // namespace
}  // namespace vz
