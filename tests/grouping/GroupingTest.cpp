/*
 * Feeds made-up records through ListDuplicates and compares the resulting rows, progress calls and
 * size and date texts with fixed expectations. ListsOf turns records into candidate lists with
 * their checksums already set, so the paths under /data need no real files. Group runs the
 * grouping and then RowsOf, which needs the finished result. RowCollector holds what a run
 * produces and can make a chosen progress call throw.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "grouping/CrcTable.h"
#include "grouping/ListDuplicates.h"
#include "platform/DateTime.h"
#include "reading/FileDigest.h"
#include "support/ResultRows.h"
#include "walk/CandidateLists.h"

namespace vz {
namespace {

class RowCollector : public GroupingObserver {
public:
    void SetProgressVisible(bool visible) override { visibility.push_back(visible); }
    void SetProgress(int percent) override {
        // Throws when this many calls have already succeeded: 2 lets two through and fails the
        // third, and -1 never fails.
        if (failOnProgress >= 0 && static_cast<int>(progress.size()) == failOnProgress) {
            throw std::runtime_error("row failed");
        }
        progress.push_back(percent);
    }

    ScanResult result;
    std::vector<ResultRow> rows;  // the result's, once grouped
    std::vector<bool> visibility;
    std::vector<int> progress;
    int failOnProgress = -1;
};

struct Record {
    std::string name;
    std::uint32_t crc;
    std::uint64_t content = 0;  // stands for the content hash; 0 means "same as the crc"
    std::int64_t size = 5;
};

const RegionalFormat IsoFormat{"%Y-%m-%d", "%H:%M:%S", "."};
// 2021-06-15 13:45:30 local time.
std::int64_t SomeTime() {
    std::tm local{};
    local.tm_year = 121;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 30;
    // Lets mktime work out summer time itself; a fixed 0 could shift the clock time by an hour in
    // zones that observe it in June.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

CandidateLists ListsOf(const std::vector<Record>& records) {
    CandidateLists lists;
    for (const Record& r : records) {
        FileDigest digest;
        digest.crc = r.crc;
        // Records with the same crc count as equal content unless a test gives them different
        // content values.
        digest.hash.low = r.content != 0 ? r.content : r.crc;
        digest.stamp.size = r.size;
        digest.stamp.mtimeSec = SomeTime();
        lists.Append("/data/" + r.name, digest.stamp);
        // The checksums belong to the record just appended, hence the last index.
        lists.SetChecksums(lists.Count() - 1, digest.crc, digest.hash);
    }
    return lists;
}

RowCollector Group(const std::vector<Record>& records) {
    CandidateLists lists = ListsOf(records);
    RowCollector collector;
    ListDuplicates(lists, ProofClasses{}, collector, collector.result);
    collector.rows = RowsOf(collector.result, IsoFormat);
    return collector;
}

// One row as "name shade checked", to compare whole result lists at a glance.
std::vector<std::string> Summary(const RowCollector& collector) {
    std::vector<std::string> lines;
    for (const ResultRow& row : collector.rows) {
        lines.push_back(row.FileName + " " + std::to_string(row.ImageIndex) + " " +
                        (row.Checked ? "checked" : "unchecked"));
    }
    return lines;
}

// The exact order of equal keys matters, since the first row of a group is the unchecked one. In
// the first case the pivot b swaps with c, giving a c b; then a and c, being equal, swap too,
// giving c a b. Record b is alone and gets no row, which leaves c unchecked and a checked.
TEST(Grouping, RowsFollowTheUnstableQuicksort) {
    struct Case {
        std::vector<Record> records;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // A stable sort would leave a unchecked; the quicksort puts c first.
        {{{"a", 5}, {"b", 7}, {"c", 5}}, {"c 0 unchecked", "a 0 checked"}},
        {{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}},
         {"c 0 unchecked", "d 0 checked", "a 0 checked", "b 0 checked"}},
        {{{"a", 10}, {"b", 9}, {"c", 10}}, {"c 0 unchecked", "a 0 checked"}},
        // The text 1000 sorts before the text 999.
        {{{"a", 999}, {"b", 1000}, {"c", 999}, {"d", 1000}},
         {"d 0 unchecked", "b 0 checked", "a 1 unchecked", "c 1 checked"}},
        {{{"a", 3}, {"b", 1}, {"c", 3}, {"d", 2}, {"e", 3}, {"f", 1}},
         {"b 0 unchecked", "f 0 checked", "e 1 unchecked", "a 1 checked", "c 1 checked"}},
        {{{"a", 1}, {"b", 2}, {"c", 3}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rows));
        EXPECT_EQ(Summary(Group(c.records)), c.rows);
    }
}

// The shade is the group number modulo 2, so the third group is back at 0.
TEST(Grouping, ShadesAlternateFromGroupToGroup) {
    const RowCollector result =
        Group({{"a1", 1}, {"a2", 1}, {"a3", 1}, {"b1", 2}, {"b2", 2}, {"c1", 3}, {"c2", 3}});
    std::vector<int> shades;
    for (const ResultRow& row : result.rows) shades.push_back(row.ImageIndex);
    EXPECT_EQ(shades, (std::vector<int>{0, 0, 0, 1, 1, 0, 0}));
}

TEST(Grouping, RowShowsNameFolderAndTrueSize) {
    // The size is above 2147483647, so cutting it to 32 signed bits anywhere on the way would
    // change the text or the stamp.
    const RowCollector result = Group({{"big", 42, 0, 3000000000}, {"big2", 42, 0, 3000000000}});
    ASSERT_EQ(result.rows.size(), 2u);
    const ResultRow& row = result.rows.front();
    EXPECT_EQ(row.FolderName, "/data/");
    EXPECT_EQ(row.FolderName + row.FileName, row.PathBytes);
    EXPECT_EQ(row.SizeText, "3000.00 MB");
    EXPECT_EQ(row.DateText, "2021-06-15 13:45:30");
    EXPECT_EQ(row.CrcText, "42");
    EXPECT_EQ(row.Group, 0);
    EXPECT_EQ(row.Stamp.size, 3000000000);
}

TEST(Grouping, CollidingChecksumsNeverShareAGroup) {
    // All share the CRC 7; x and y are two different contents, z is unique, and w has x's
    // hash but another size.
    CandidateLists lists = ListsOf({{"x1", 7, 100},
                                    {"y1", 7, 200},
                                    {"z", 7, 300},
                                    {"x2", 7, 100},
                                    {"w", 7, 100, 6},
                                    {"y2", 7, 200},
                                    {"x3", 7, 100},
                                    {"p1", 8},
                                    {"p2", 8}});
    RowCollector result;
    ListDuplicates(lists, ProofClasses{}, result, result.result);
    result.rows = RowsOf(result.result, IsoFormat);

    std::map<std::string, int> sortedPosition;  // of each file in the sorted run
    // Building the table again from the same lists gives each file's place in the sorted run.
    const std::vector<CrcEntry> crcs = SortedCrcTable(lists);
    for (std::size_t k = 0; k < crcs.size(); ++k) {
        sortedPosition[lists.FilePath(static_cast<std::size_t>(crcs[k].index))] =
            static_cast<int>(k);
    }
    std::vector<std::string> keys;
    std::vector<int> groupStarts;  // sorted position of each group's first row
    std::map<char, int> rowsOfContent;
    for (std::size_t k = 0; k < result.rows.size(); ++k) {
        const ResultRow& row = result.rows[k];
        SCOPED_TRACE(row.FileName);
        // The group number is what separates the x and y groups, as both show the CRC 7.
        const bool startsGroup = k == 0 || row.Group != result.rows[k - 1].Group;
        EXPECT_EQ(row.Checked, !startsGroup);
        if (startsGroup) {
            keys.push_back(row.CrcText);
            groupStarts.push_back(sortedPosition[row.PathBytes]);
        } else {
            const ResultRow& previous = result.rows[k - 1];
            EXPECT_EQ(row.FileName[0], previous.FileName[0]) << "one content per group";
            EXPECT_GT(sortedPosition[row.PathBytes], sortedPosition[previous.PathBytes])
                << "members keep their order in the run";
        }
        // A key is added at each group start, so the number of keys less one is the current
        // group's number.
        EXPECT_EQ(row.ImageIndex, static_cast<int>(keys.size() - 1) % 2);
        EXPECT_EQ(row.Group, static_cast<int>(keys.size() - 1));
        ++rowsOfContent[row.FileName[0]];
    }
    // Of the nine files z and w are absent: z has no twin, and w matches x in hash but not in
    // size.
    EXPECT_EQ(rowsOfContent, (std::map<char, int>{{'x', 3}, {'y', 2}, {'p', 2}}));
    EXPECT_EQ(keys, (std::vector<std::string>{"7", "7", "8"}));
    ASSERT_EQ(groupStarts.size(), 3u);
    EXPECT_LT(groupStarts[0], groupStarts[1]) << "groups come in the order of their first member";
}

TEST(Grouping, ProgressRoundsHalfToEvenAndIsHiddenAtTheEnd) {
    const RowCollector result =
        Group({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}, {"h", 8}});
    // Each call reports the share done before its record: k * 100 / 8 gives 12.5 for k = 1 and
    // 37.5 for k = 3, which round to the even neighbours 12 and 38. The last value is 88, not 100.
    EXPECT_EQ(result.progress, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88}));
    EXPECT_EQ(result.visibility, (std::vector<bool>{true, false}));

    EXPECT_TRUE(Group({}).visibility.empty()) << "no records: no progress bar at all";
}

TEST(Grouping, ProgressIsHiddenWhenARowFails) {
    CandidateLists lists = ListsOf({{"a", 1}, {"b", 1}, {"c", 1}});
    RowCollector collector;
    collector.failOnProgress = 2;
    EXPECT_THROW(ListDuplicates(lists, ProofClasses{}, collector, collector.result),
                 std::runtime_error);
    // The rows listed before the third call threw are kept in the result, and the bar is still
    // hidden on the way out.
    EXPECT_EQ(collector.result.files.size(), 2u);
    EXPECT_EQ(collector.visibility, (std::vector<bool>{true, false}));
}

// Units are powers of 1000 and chosen before rounding, so 999999 stays in KB as 1000.00. An exact
// half goes up: 1125 bytes are 1.125 KB and give 1.13, where rounding to even would give 1.12. For
// 1005 a double would hold slightly less than 1.005 and give 1.00 in place of 1.01.
TEST(Grouping, FileSizeRoundsExactDecimalsHalfUp) {
    struct Case {
        std::int64_t size;
        const char* separator;
        std::string text;
    };
    const Case cases[] = {
        {0, ".", "0 Bytes"},
        {999, ".", "999 Bytes"},
        {1000, ".", "1.00 KB"},
        {1004, ".", "1.00 KB"},
        {1005, ".", "1.01 KB"},
        {1125, ".", "1.13 KB"},
        {1125, ",", "1,13 KB"},
        {999994, ".", "999.99 KB"},
        {999999, ".", "1000.00 KB"},
        {1000000, ".", "1.00 MB"},
        {1234567, ",", "1,23 MB"},
        {2147483648, ".", "2147.48 MB"},
        {3000000000, ".", "3000.00 MB"},
        {INT64_MAX, ".", "9223372036854.78 MB"},
    };
    for (const Case& c : cases) {
        RegionalFormat fmt;
        fmt.decimalSeparator = c.separator;
        EXPECT_EQ(FormatFileSize(c.size, fmt), c.text) << c.size;
    }
}

// A packed time counts seconds in steps of two, so 00:00:02 is the earliest one that is not
// midnight.
TEST(Grouping, FileDateAtMidnightShowsTheDateAlone) {
    EXPECT_EQ(FormatFileDate(PackCivil(CivilTime{2021, 6, 15, 0, 0, 0}), IsoFormat), "2021-06-15");
    EXPECT_EQ(FormatFileDate(PackCivil(CivilTime{2021, 6, 15, 0, 0, 2}), IsoFormat),
              "2021-06-15 00:00:02");
}

}  // namespace
}  // namespace vz
