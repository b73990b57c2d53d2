/*
 * Pins down the texts and numbers for a scan's progress: the listing line, the comparing line, the
 * time left and the percentage. The functions are called directly with fixed values, so no window
 * or scan is needed.
 */
#include <gtest/gtest.h>

#include "tests/ui/WindowDriver.h"
#include "ui/ScanStatus.h"

namespace vz::test {
namespace {

TEST(ScanStatus, ListingCountsFilesAndFolders) {
    EXPECT_EQ(ListingText(0, 1), "Listing: 0 files in 1 folder");
    EXPECT_EQ(ListingText(1, 2), "Listing: 1 file in 2 folders");
    EXPECT_EQ(ListingText(123456, 7890), "Listing: 123456 files in 7890 folders");
}

// A megabyte is 1,000,000 bytes here and the decimal is rounded: 10050000 bytes read 10.1, and
// 999950000 read 1000,0 with the comma format.
TEST(ScanStatus, ComparingShowsMegabytesWithOneDecimalAndTheTimeOnceItIsKnown) {
    const RegionalFormat comma{"%d.%m.%Y", "%H:%M:%S", ","};
    const struct {
        CompareProgress progress;
        std::optional<double> secondsLeft;
        RegionalFormat format;
        const char* text;
    } cases[] = {
        {{12, 3400000, 10000000},
         std::nullopt,
         RegionalFormat{},
         "Comparing 12 files: 3.4 of 10.0 MB"},
        {{12, 3449999, 10050000},
         12.4,
         RegionalFormat{},
         "Comparing 12 files: 3.4 of 10.1 MB, about 12 s left"},
        {{2, 0, 49999}, std::nullopt, RegionalFormat{}, "Comparing 2 files: 0.0 of 0.0 MB"},
        {{2, 999950000, 123456789012},
         200,
         comma,
         "Comparing 2 files: 1000,0 of 123456,8 MB, about 3 min left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComparingText(c.progress, c.secondsLeft, c.format), c.text) << c.text;
}

// The rounded value decides the unit: 59.4 stays 59 s, while 59.6 already counts as 1 min. Minutes
// run up to 119, and 0.2 s still shows as 1 s.
TEST(ScanStatus, TimeLeftInSecondsThenMinutesThenHours) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.2, "about 1 s left"},      {12.4, "about 12 s left"},
        {59.4, "about 59 s left"},    {59.6, "about 1 min left"},
        {150, "about 3 min left"},    {119 * 60, "about 119 min left"},
        {120 * 60, "about 2 h left"}, {10 * 3600, "about 10 h left"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

// The third argument is what is still to be read, not the total: 500 in 2 s is 250 a second, so
// 1000 more take 4 s.
TEST(ScanStatus, TheTimeLeftComesFromTheRateSoFarOnceItMeansSomething) {
    EXPECT_EQ(SecondsLeft(0, 5, 1000), std::nullopt) << "nothing read yet";
    EXPECT_EQ(SecondsLeft(500, 0.5, 1000), std::nullopt) << "too soon";
    EXPECT_DOUBLE_EQ(*SecondsLeft(500, 2, 1000), 4);
    EXPECT_DOUBLE_EQ(*SecondsLeft(3'000'000'000'000, 100, 6'000'000'000'000), 200);
}

TEST(ScanStatus, PercentOfBytesRead) {
    // With nothing to read the answer is 0 rather than a division by zero.
    EXPECT_EQ(PercentRead({3, 0, 0}), 0);
    EXPECT_EQ(PercentRead({3, 1, 3}), 33);
    EXPECT_EQ(PercentRead({3, 3, 3}), 100);
    EXPECT_EQ(PercentRead({3, 4'000'000'000'000, 8'000'000'000'000}), 50);
}

}  // namespace
}  // namespace vz::test
