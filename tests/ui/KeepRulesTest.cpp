/*
 * Checks the rules that choose which copy of a group stays, first on results built by hand and
 * then through the window's menu. A rule gives each row a score and leaves the lowest of the group
 * unchecked, the others checked; ties go to the row that comes first. The window tests scan a
 * small tree in SetUp, trigger an action and read the marks back from the form's result. The last
 * test runs the core functions on a copy of that result and expects the same marks and counts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>
#include <functional>
#include <map>
#include <set>

#include "results/KeepRules.h"
#include "results/ResultCounts.h"
#include "results/Selections.h"
#include "support/ResultRows.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

// Only the path and the modification time vary; the other fields are the same for the rows built
// here, so they cannot decide a comparison.
HandFile At(const std::string& path, std::int64_t mtimeSec, std::int64_t mtimeNsec = 0) {
    return HandFile{path, false, mtimeSec, 1, mtimeNsec};
}

// Marks after keeping the oldest, whose score is the modification time.
std::vector<bool> OldestKept(const std::vector<std::vector<HandFile>>& groups) {
    ScanResult result = ResultOf(groups);
    ApplyKeepRule(result, KeepRule::Oldest);
    // The marks come out in row order across the groups, true for a checked row.
    std::vector<bool> marks;
    for (const ResultFile& file : result.files) marks.push_back(file.checked);
    return marks;
}

TEST(KeepMarks, LeaveTheLowestScoreOfEachGroupTheFirstOfATie) {
    // In the tie case b and c both have 0 seconds and 5 nanoseconds and beat a at 1 second; b
    // comes first and stays. Nanoseconds count only between equal seconds, as with 1,2 against
    // 1,1. A lone row is kept, and an empty result yields no marks.
    const struct {
        const char* what;
        std::vector<std::vector<HandFile>> groups;
        std::vector<bool> marks;
    } cases[] = {
        {"lowest kept", {{At("/a", 3), At("/b", 1), At("/c", 2)}}, {true, false, true}},
        {"tie to the first", {{At("/a", 1), At("/b", 0, 5), At("/c", 0, 5)}}, {true, false, true}},
        {"second field decides", {{At("/a", 1, 2), At("/b", 1, 1)}}, {true, false}},
        {"each group its own",
         {{At("/a", 1), At("/b", 0)}, {At("/c", 4), At("/d", 5)}},
         {true, false, false, true}},
        {"a lone row stays", {{At("/a", 9)}}, {false}},
        {"no rows", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(OldestKept(c.groups), c.marks) << c.what;
}

TEST(KeepScore, OrdersRowsByTheRulesMeasure) {
    using Folders = std::vector<std::string>;
    // The list order matters, not the depth: "/data/ref/x" lies under the first entry, while
    // "/data/x" lies only under the second and third, so the former scores better.
    const Folders folders = {"/data/ref", "/", "/data"}, noFolders;
    // In the cases about time the better row has the later path, so path order cannot produce the
    // result. The escaped path is a slash and two characters of two bytes each: 3 characters but 5
    // bytes, against 4 and 4 for "/abc". Counting bytes would reverse that case.
    const struct {
        const char* what;
        KeepRule rule;
        HandFile better, worse;
        Folders folders;
    } cases[] = {
        {"older second", KeepRule::Oldest, At("/b", 100), At("/a", 101), noFolders},
        {"older nanosecond", KeepRule::Oldest, At("/b", 100, 1), At("/a", 100, 2), noFolders},
        {"newer second", KeepRule::Newest, At("/b", 101), At("/a", 100), noFolders},
        {"newer nanosecond", KeepRule::Newest, At("/b", 100, 2), At("/a", 100, 1), noFolders},
        {"shorter path", KeepRule::ShortestPath, At("/ab/c", 0), At("/ab/cd", 0), noFolders},
        {"characters, not bytes", KeepRule::ShortestPath, At("/\xC3\xA9\xC3\xA9", 0), At("/abc", 0),
         noFolders},
        {"higher folder", KeepRule::FolderOrder, At("/data/ref/x", 0), At("/data/x", 0), folders},
        {"the root holds all", KeepRule::FolderOrder, At("/srv/x", 0), At("/data/x", 0),
         Folders{"/srv", "/"}},
        {"a name prefix is no folder", KeepRule::FolderOrder, At("/data/ref/x", 0),
         At("/data/refx/x", 0), Folders{"/data/ref"}},
        {"under no folder comes last", KeepRule::FolderOrder, At("/data/x", 0),
         At("/elsewhere/x", 0), Folders{"/data"}},
    };
    for (const auto& c : cases) {
        // The better file is row 0 and the worse one row 1, so the lower score must be the first.
        const ScanResult result = ResultOf({{c.better, c.worse}});
        EXPECT_LT(ScoreOf(result, 0, c.rule, c.folders), ScoreOf(result, 1, c.rule, c.folders))
            << c.what;
    }
}

// Folders "second" and "first", listed in that order. Group x: three copies with different
// dates and path lengths; group y: two copies alike in date, length and folder.
class KeepRulesTest : public WindowOnTree {
protected:
    void SetUp() override {
        for (const char* folder : {"first", "second"}) tree.Folder(folder);
        // The three x copies differ in date and path length, so each rule has one clear answer for
        // them. The y copies are equal in both and can only be settled by the tie rule.
        const std::map<std::string, std::time_t> files = {
            {"first/x-newest", LocalInstant(2024, 3, 1, 12, 0, 0)},
            {"first/x", LocalInstant(2021, 3, 1, 12, 0, 0)},
            {"second/x-oldest", LocalInstant(2019, 3, 1, 12, 0, 0)},
            {"first/y1", LocalInstant(2020, 3, 1, 12, 0, 0)},
            {"first/y2", LocalInstant(2020, 3, 1, 12, 0, 0)}};
        for (const auto& [name, when] : files) {
            // The first letter after the slash picks the content: "first/y1" gets "yy" and the x
            // files get "xxxx". The two contents make the two groups.
            tree.File(name, name[name.find('/') + 1] == 'x' ? "xxxx" : "yy");
            tree.SetModified(name, when);
        }
        // Adding "second" before "first" makes the list order differ from the alphabetical one, so
        // the folder rule cannot pass by sorting names.
        AddFolder(form, dialogs, tree.Path("second"));
        AddFolder(form, dialogs, tree.Path("first"));
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 5);
    }

    // The unchecked rows, as folder/name.
    std::set<std::string> Kept() {
        std::set<std::string> kept;
        for (int i = 0; i < form.Files().Count(); ++i) {
            const ResultRow& row = RowOf(form.Files().Result(), i);
            if (row.Checked) continue;
            // The folder name ends in a slash, which is cut off before the last part is taken: a
            // path ending in "/second/" gives "second".
            const std::string folder = row.FolderName.substr(0, row.FolderName.size() - 1);
            kept.insert(folder.substr(folder.rfind('/') + 1) + "/" + row.FileName);
        }
        return kept;
    }

    // The y copy shown first: ties go to it.
    std::string FirstY() {
        // The tests do not assume whether y1 or y2 is shown first, so this reads it from the
        // result. Without a y row the answer is empty and would match no kept copy.
        for (int i = 0; i < form.Files().Count(); ++i)
            if (RowOf(form.Files().Result(), i).FileName[0] == 'y')
                return "first/" + RowOf(form.Files().Result(), i).FileName;
        return {};
    }
};

TEST_F(KeepRulesTest, EachRuleKeepsOneCopyPerGroupAndChecksTheOthers) {
    // The folder rule expects the same x copy as the oldest rule, because "second" is the top
    // folder and holds only that copy.
    const struct {
        const char* action;
        std::string keptX;
    } cases[] = {{"KeepOldest1", "second/x-oldest"},
                 {"KeepNewest1", "first/x-newest"},
                 {"KeepShortestPath1", "first/x"},
                 {"KeepByFolderOrder1", "second/x-oldest"}};
    auto* pages = Find<QTabWidget>(form, "PageControl");
    for (const auto& c : cases) {
        // With everything checked and the first page in front, both the unchecked rows and the
        // change of page must come from the rule's action.
        Find<QAction>(form, "CheckAll1")->trigger();
        pages->setCurrentIndex(0);
        Find<QAction>(form, c.action)->trigger();
        EXPECT_EQ(pages->currentIndex(), 1) << c.action;
        EXPECT_EQ(Kept(), (std::set<std::string>{c.keptX, FirstY()})) << c.action;
    }
}

TEST_F(KeepRulesTest, TheFolderOrderIsTheListsOrderNow) {
    auto* folders = Find<QTableWidget>(form, "FolderListView");
    folders->setCurrentCell(0, 0);
    // The rows of the earlier scan stay, so "second/x-oldest" is still in the result while its
    // folder is no longer listed, and it must lose to the copies under "first".
    Click(form, "RemoveFolderToolButton");  // "second" goes: "first" is the top folder
    Find<QAction>(form, "KeepByFolderOrder1")->trigger();
    const std::set<std::string> kept = Kept();
    EXPECT_EQ(kept.count("second/x-oldest"), 0u);
    // One copy per group stays; which of the two x copies under "first" it is, is left open.
    EXPECT_EQ(kept.size(), 2u);
}

// Each command of the pop-up menu marks the window's result as the core's function marks a
// copy of it, and the counts the status bar shows are the core's.
TEST_F(KeepRulesTest, MenuCommandsMarkAndCountThroughTheCore) {
    // These must stand in the order in which SetUp added them, since the core gets them here
    // directly and the window takes them from its list.
    const std::vector<std::string> folders = {tree.Path("second"), tree.Path("first")};
    const auto keep = [&folders](KeepRule rule) {
        // The rule is copied into the function because that outlives the call to keep; the folders
        // can be held by reference, as they last as long as the test.
        return [rule, &folders](ScanResult& result) { ApplyKeepRule(result, rule, folders); };
    };
    const struct {
        const char* action;
        std::function<void(ScanResult&)> marks;
    } cases[] = {{"CheckAll1", CheckAll},
                 {"UncheckAll1", UncheckAll},
                 {"SmartSelect1", SmartSelect},
                 {"KeepOldest1", keep(KeepRule::Oldest)},
                 {"KeepNewest1", keep(KeepRule::Newest)},
                 {"KeepShortestPath1", keep(KeepRule::ShortestPath)},
                 {"KeepByFolderOrder1", keep(KeepRule::FolderOrder)}};
    const auto marksOf = [](const ScanResult& result) {
        std::vector<bool> marks;
        for (const ResultFile& file : result.files) marks.push_back(file.checked);
        return marks;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Find<QAction>(form, "UncheckAll1")->trigger();
        form.Files().SetChecked(0, true);  // a mark by hand, which every command overrides
        // The copy is taken before the command runs, so the core's function and the window's
        // action start from the same marks.
        ScanResult expected = form.Files().Result();
        c.marks(expected);
        Find<QAction>(form, c.action)->trigger();
        EXPECT_EQ(marksOf(form.Files().Result()), marksOf(expected));
        // Counting the expected copy keeps the comparison independent of the totals the window
        // keeps itself.
        const ResultCounts counts = CountResult(expected);
        EXPECT_EQ(form.Files().Counts().checked, counts.checked);
        EXPECT_EQ(form.Files().Counts().checkedBytes, counts.checkedBytes);
        EXPECT_EQ(form.Files().Counts().everyCopyChecked, counts.everyCopyChecked);
    }
}

}  // namespace
}  // namespace vz::test
