#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>
#include <map>
#include <set>

#include "tests/ui/WindowDriver.h"
#include "ui/CloneKeep.h"

namespace vz::test {
namespace {

ResultRow RowAt(const std::string& path, std::int64_t mtimeSec, std::int64_t mtimeNsec = 0) {
    ResultRow row;
    row.PathBytes = path;
    row.Stamp.mtimeSec = mtimeSec;
    row.Stamp.mtimeNsec = mtimeNsec;
    return row;
}

TEST(KeepMarks, LeaveTheLowestScoreOfEachGroupTheFirstOfATie) {
    const struct {
        const char* what;
        std::vector<KeepCandidate> rows;
        std::vector<bool> marks;
    } cases[] = {
        {"lowest kept", {{"a", {3, 0}}, {"a", {1, 0}}, {"a", {2, 0}}}, {true, false, true}},
        {"tie to the first", {{"a", {1, 0}}, {"a", {0, 5}}, {"a", {0, 5}}}, {true, false, true}},
        {"second field decides", {{"a", {1, 2}}, {"a", {1, 1}}}, {true, false}},
        {"each group its own",
         {{"a", {1, 0}}, {"a", {0, 0}}, {"b", {4, 0}}, {"b", {5, 0}}},
         {true, false, false, true}},
        {"groups by key, not by neighbours",
         {{"a", {2, 0}}, {"b", {0, 0}}, {"a", {1, 0}}},
         {true, false, false}},
        {"a lone row stays", {{"a", {9, 0}}}, {false}},
        {"no rows", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(KeepMarks(c.rows), c.marks) << c.what;
}

TEST(KeepScore, OrdersRowsByTheRulesMeasure) {
    using Folders = std::vector<std::string>;
    const Folders folders = {"/data/ref", "/", "/data"}, noFolders;
    const struct {
        const char* what;
        KeepRule rule;
        ResultRow better, worse;
        Folders folders;
    } cases[] = {
        {"older second", KeepRule::Oldest, RowAt("/b", 100), RowAt("/a", 101), noFolders},
        {"older nanosecond", KeepRule::Oldest, RowAt("/b", 100, 1), RowAt("/a", 100, 2), noFolders},
        {"newer second", KeepRule::Newest, RowAt("/b", 101), RowAt("/a", 100), noFolders},
        {"newer nanosecond", KeepRule::Newest, RowAt("/b", 100, 2), RowAt("/a", 100, 1), noFolders},
        {"shorter path", KeepRule::ShortestPath, RowAt("/ab/c", 0), RowAt("/ab/cd", 0), noFolders},
        {"characters, not bytes", KeepRule::ShortestPath, RowAt("/\xC3\xA9\xC3\xA9", 0),
         RowAt("/abc", 0), noFolders},
        {"higher folder", KeepRule::FolderOrder, RowAt("/data/ref/x", 0), RowAt("/data/x", 0),
         folders},
        {"the root holds all", KeepRule::FolderOrder, RowAt("/srv/x", 0), RowAt("/data/x", 0),
         Folders{"/srv", "/"}},
        {"a name prefix is no folder", KeepRule::FolderOrder, RowAt("/data/ref/x", 0),
         RowAt("/data/refx/x", 0), Folders{"/data/ref"}},
        {"under no folder comes last", KeepRule::FolderOrder, RowAt("/data/x", 0),
         RowAt("/elsewhere/x", 0), Folders{"/data"}},
    };
    for (const auto& c : cases) {
        EXPECT_LT(ScoreOf(c.better, c.rule, c.folders), ScoreOf(c.worse, c.rule, c.folders))
            << c.what;
    }
}

// Folders "second" and "first", listed in that order. Group x: three copies with different
// dates and path lengths; group y: two copies alike in date, length and folder.
class KeepRulesTest : public WindowOnTree {
protected:
    void SetUp() override {
        for (const char* folder : {"first", "second"}) tree.Folder(folder);
        const std::map<std::string, std::time_t> files = {
            {"first/x-newest", LocalInstant(2024, 3, 1, 12, 0, 0)},
            {"first/x", LocalInstant(2021, 3, 1, 12, 0, 0)},
            {"second/x-oldest", LocalInstant(2019, 3, 1, 12, 0, 0)},
            {"first/y1", LocalInstant(2020, 3, 1, 12, 0, 0)},
            {"first/y2", LocalInstant(2020, 3, 1, 12, 0, 0)}};
        for (const auto& [name, when] : files) {
            tree.File(name, name[name.find('/') + 1] == 'x' ? "xxxx" : "yy");
            tree.SetModified(name, when);
        }
        AddFolder(form, dialogs, tree.Path("second"));
        AddFolder(form, dialogs, tree.Path("first"));
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 5);
    }

    // The unchecked rows, as folder/name.
    std::set<std::string> Kept() {
        std::set<std::string> kept;
        for (int i = 0; i < form.Files().Count(); ++i) {
            const ResultRow& row = form.Files().Row(i);
            if (row.Checked) continue;
            const std::string folder = row.FolderName.substr(0, row.FolderName.size() - 1);
            kept.insert(folder.substr(folder.rfind('/') + 1) + "/" + row.FileName);
        }
        return kept;
    }

    // The y copy shown first: ties go to it.
    std::string FirstY() {
        for (int i = 0; i < form.Files().Count(); ++i)
            if (form.Files().Row(i).FileName[0] == 'y')
                return "first/" + form.Files().Row(i).FileName;
        return {};
    }
};

TEST_F(KeepRulesTest, EachRuleKeepsOneCopyPerGroupAndChecksTheOthers) {
    const struct {
        const char* action;
        std::string keptX;
    } cases[] = {{"KeepOldest1", "second/x-oldest"},
                 {"KeepNewest1", "first/x-newest"},
                 {"KeepShortestPath1", "first/x"},
                 {"KeepByFolderOrder1", "second/x-oldest"}};
    auto* pages = Find<QTabWidget>(form, "PageControl");
    for (const auto& c : cases) {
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
    Click(form, "RemoveFolderToolButton");  // "second" goes: "first" is the top folder
    Find<QAction>(form, "KeepByFolderOrder1")->trigger();
    const std::set<std::string> kept = Kept();
    EXPECT_EQ(kept.count("second/x-oldest"), 0u);
    EXPECT_EQ(kept.size(), 2u);
}

}  // namespace
}  // namespace vz::test
