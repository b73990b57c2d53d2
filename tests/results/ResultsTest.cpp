/*
 * Checks the in-memory scan result: which rows a command marks, what the counts and the removal
 * plan make of the marks, and how groups shrink, empty and get their shades. The command table
 * takes a fresh fixture per case, runs one command on it and reads the outcome as a string of
 * marks, as counts and as the plan's text. Rows are named by their index in the result, so an
 * index holds only until files are removed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "results/KeepRules.h"
#include "results/RemovalPlan.h"
#include "results/ResultCounts.h"
#include "results/Selections.h"
#include "support/ResultRows.h"

namespace vz {
namespace {

// Two groups: the first with names of different lengths in characters and in bytes, the
// second with two files of one size in two folders.
ScanResult Fixture() {
    return ResultOf({
        {{"/b/\xc3\xa9\xc3\xa9\xc3\xa9", false, 30, 10},
         {"/a/long/one", true, 10, 10},
         {"/c/one", false, 20, 10}},
        {{"/b/two", true, 5, 100}, {"/a/two", true, 6, 100}},
    });
}

std::string Joined(const ScanResult& result, const std::vector<std::uint32_t>& files) {
    std::string text;
    for (const std::uint32_t file : files) text += (text.empty() ? "" : " ") + result.Path(file);
    return text.empty() ? "no copy" : text;
}

// "going -> staying" per planned group, in the plan's order.
std::string PlanText(const ScanResult& result) {
    std::string text;
    for (const PlannedGroup& planned : PlanRemoval(result)) {
        if (!text.empty()) text += " | ";
        text += Joined(result, planned.going) + " -> " + Joined(result, planned.staying);
        EXPECT_EQ(planned.EveryCopyChecked(), planned.staying.empty());
    }
    return text;
}

TEST(ResultModel, EachCommandMarksCountsAndPlansThroughTheCore) {
    const auto keep = [](KeepRule rule, std::vector<std::string> folders = {}) {
        // The rule and the folders are captured by copy: the inner function runs from the table,
        // when this call's parameters are long gone.
        return [rule, folders](ScanResult& result) { ApplyKeepRule(result, rule, folders); };
    };
    // With its three two-byte characters this path is 6 characters in 9 bytes, while /c/one is 6
    // in 6. Counted in bytes /c/one would stay; counted in characters they tie and the earlier row
    // stays.
    const std::string e3 = "/b/\xc3\xa9\xc3\xa9\xc3\xa9";
    struct Case {
        const char* what;
        std::function<void(ScanResult&)> act;
        std::string marks;
        std::int64_t checked, bytes, everyCopyChecked;
        std::string plan;
    };
    // Plans are ordered by folder before name: /a/two comes ahead of /a/long/one because /a/ sorts
    // before /a/long/, though by whole path l precedes t. In the folder case /c outranks /a/long/,
    // so /c/one stays; the second group has no file in either folder and keeps its first.
    const Case cases[] = {
        {"marks as listed", [](ScanResult&) {}, "-+-|++", 3, 210, 1,
         "/a/two /b/two -> no copy | /a/long/one -> " + e3 + " /c/one"},
        {"Check All", CheckAll, "+++|++", 5, 230, 2,
         "/a/two /b/two -> no copy | /a/long/one " + e3 + " /c/one -> no copy"},
        {"Uncheck All", UncheckAll, "---|--", 0, 0, 0, ""},
        {"Smart Select", SmartSelect, "-++|-+", 3, 120, 0,
         "/a/two -> /b/two | /a/long/one /c/one -> " + e3},
        {"keep the first", keep(KeepRule::First), "-++|-+", 3, 120, 0,
         "/a/two -> /b/two | /a/long/one /c/one -> " + e3},
        {"keep the oldest", keep(KeepRule::Oldest), "+-+|-+", 3, 120, 0,
         "/a/two -> /b/two | " + e3 + " /c/one -> /a/long/one"},
        {"keep the newest", keep(KeepRule::Newest), "-++|+-", 3, 120, 0,
         "/a/long/one /c/one -> " + e3 + " | /b/two -> /a/two"},
        // Three characters in six bytes are shorter than "one"; a tie keeps the first.
        {"keep the shortest path", keep(KeepRule::ShortestPath), "-++|-+", 3, 120, 0,
         "/a/two -> /b/two | /a/long/one /c/one -> " + e3},
        {"keep by folder order", keep(KeepRule::FolderOrder, {"/c", "/a/long/"}), "++-|-+", 3, 120,
         0, "/a/two -> /b/two | /a/long/one " + e3 + " -> /c/one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanResult result = Fixture();
        c.act(result);
        EXPECT_EQ(Marks(result), c.marks);
        const ResultCounts counts = CountResult(result);
        EXPECT_EQ(counts.groups, 2);
        EXPECT_EQ(counts.files, 5);
        EXPECT_EQ(counts.checked, c.checked);
        EXPECT_EQ(counts.checkedBytes, c.bytes);
        EXPECT_EQ(counts.everyCopyChecked, c.everyCopyChecked);
        EXPECT_EQ(PlanText(result), c.plan);
    }
}

TEST(ResultModel, OneMarkChangesTheCountsAsACountFromScratchWould) {
    ScanResult result = Fixture();
    ResultCounts counts = CountResult(result);
    for (const std::uint32_t file : {0u, 3u, 4u}) {
        const ResultGroup& group = result.groups[result.files[file].group];
        // CountGroup adds or takes away a whole group's share, so the old share must go before the
        // mark flips. From 3 checked and 210 bytes, the flips give 4 and 220, 3 and 120, then 2
        // and 20; the second flip also ends the one group with every copy checked.
        CountGroup(result, group, counts, -1);
        result.files[file].checked = !result.files[file].checked;
        CountGroup(result, group, counts, +1);
        const ResultCounts fresh = CountResult(result);
        EXPECT_EQ(counts.checked, fresh.checked) << file;
        EXPECT_EQ(counts.checkedBytes, fresh.checkedBytes) << file;
        EXPECT_EQ(counts.everyCopyChecked, fresh.everyCopyChecked) << file;
    }
}

TEST(ResultModel, RemovedFilesLeaveTheirGroupsAndEmptyGroupsGo) {
    ScanResult result = Fixture();
    // The indices are those before the removal. Rows 0 and 2 remain and become 0 and 1, and the
    // second group, having lost both files, goes too.
    result.RemoveFiles({1, 3, 4});
    EXPECT_EQ(Marks(result), "--");
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_EQ(result.groups[0].begin, 0u);
    EXPECT_EQ(result.groups[0].end, 2u);
    EXPECT_EQ(result.Path(1), "/c/one");

    result.Clear();
    EXPECT_TRUE(result.Empty());
    EXPECT_EQ(result.files.capacity(), 0u) << "the memory is given back";
    result.StartGroup(9);
    EXPECT_EQ(result.groups[0].shade, 0) << "a new result starts with the first shade";
}

TEST(ResultModel, ShadesAlternateFromGroupToGroup) {
    ScanResult result =
        ResultOf({{{"/d/a"}, {"/d/b"}}, {{"/d/c"}, {"/d/d"}}, {{"/d/e"}, {"/d/f"}}});
    std::vector<int> shades;
    for (const ResultGroup& group : result.groups) shades.push_back(group.shade);
    EXPECT_EQ(shades, (std::vector<int>{0, 1, 0}));
}

}  // namespace
}  // namespace vz
