/*
 * Checks that a protected file is never checked or planned for removal, whichever way the mark is
 * attempted. The tests share a result of three groups, apply one operation to it and compare the
 * marks, written as "+" or "-" per file with "|" between groups. Groups whose copies are all
 * protected are dropped first where commands and rules are tried.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ResultRows.h"
#include "results/GroupViews.h"
#include "results/KeepRules.h"
#include "results/Protection.h"
#include "results/RemovalPlan.h"
#include "results/Selections.h"

namespace vz {
namespace {

// /p is protected, /pc only shares its first letters. The second group has every copy under
// /p, the others have a copy outside it.
ScanResult Fixture() {
    ScanResult result = ResultOf({
        {{"/a/x", true, 30}, {"/p/x", true, 10}, {"/pc/x", false, 20}},
        {{"/p/y", true}, {"/p/sub/y", true}},
        {{"/a/z", false, 5}, {"/b/z", true, 6}},
    });
    // Comes after the files were added, so it also has to take off marks that are already set:
    // /p/x and both copies of y start out checked.
    result.Protect({"/p"});
    return result;
}

TEST(ProtectedFolders, CoverTheirSubFoldersOnlyAndGroupsAllUnderThemGo) {
    ScanResult result = Fixture();
    std::vector<bool> protectedFiles;
    for (std::size_t i = 0; i < result.files.size(); ++i)
        protectedFiles.push_back(result.Protected(i));
    EXPECT_EQ(protectedFiles, (std::vector<bool>{false, true, false, true, true, false, false}));
    EXPECT_EQ(Marks(result), "+--|--|-+") << "a protected file's mark is taken off";
    // Files are numbered through all groups: 0 to 2 are the copies of x, 3 and 4 those of y, 5 and
    // 6 those of z.
    EXPECT_EQ(FilesOfProtectedGroups(result), (std::vector<std::size_t>{3, 4}));
    DropProtectedGroups(result);
    EXPECT_EQ(result.groups.size(), 2u);
    EXPECT_EQ(Marks(result), "+--|-+");
    // The z group was third and is now second, so it must have the second group's shade.
    EXPECT_EQ(result.groups[1].shade, 1) << "the shades alternate as before";

    ScanResult growing;
    // Protection is set before any file exists here, and with a trailing slash, which must mean
    // the same as "/p".
    growing.Protect({"/p/"});
    growing.StartGroup(1);
    for (const char* folder : {"/p/", "/pc/"}) {
        ResultFile file;
        file.name = "f";
        file.checked = true;
        growing.AddFile(folder, file);
    }
    EXPECT_EQ(Marks(growing), "-+") << "a file added under /p comes unchecked";
}

TEST(ProtectedFolders, NoCommandOrRuleChecksAProtectedFileAndRemovalLeavesIt) {
    const auto keep = [](KeepRule rule, std::vector<std::string> folders = {}) {
        return [rule, folders](ScanResult& result) { ApplyKeepRule(result, rule, folders); };
    };
    // MarkFile must return false when it refuses and true otherwise, so the caller can tell.
    const auto mark = [](std::size_t file, bool refused) {
        return [file, refused](ScanResult& result) {
            EXPECT_EQ(MarkFile(result, file, true), !refused);
        };
    };
    struct Case {
        const char* what;
        std::function<void(ScanResult&)> act;
        std::string marks;  // /a/x /p/x /pc/x | /a/z /b/z
    };
    // A group with a protected copy keeps that copy, so every other copy may go.
    const Case cases[] = {
        {"Check All", CheckAll, "+-+|++"},
        {"Uncheck All", UncheckAll, "---|--"},
        {"Smart Select", SmartSelect, "+-+|-+"},
        {"keep the oldest", keep(KeepRule::Oldest), "+-+|-+"},
        {"keep the newest", keep(KeepRule::Newest), "+-+|+-"},
        {"keep the shortest path", keep(KeepRule::ShortestPath), "+-+|-+"},
        {"keep by folder order", keep(KeepRule::FolderOrder, {"/b", "/a"}), "+-+|+-"},
        {"check in /", [](ScanResult& r) { CheckInFolder(r, "/", true); }, "+-+|-+"},
        {"check in /p", [](ScanResult& r) { CheckInFolder(r, "/p", false); }, "+--|-+"},
        {"a hand-made check on /p/x", mark(1, true), "+--|-+"},
        {"a hand-made check on /pc/x", mark(2, false), "+-+|-+"},
        {"the end of a scan", CheckBesideProtectedCopies, "+-+|-+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanResult result = Fixture();
        DropProtectedGroups(result);
        c.act(result);
        EXPECT_EQ(Marks(result), c.marks);
    }

    // A mark that reached a protected file past the core still leaves it in place.
    ScanResult result = Fixture();
    DropProtectedGroups(result);
    // Sets the field directly and so bypasses MarkFile; the plan has to look at the protection
    // again instead of relying on the marks.
    result.files[1].checked = true;
    const std::vector<PlannedGroup> plan = PlanRemoval(result);
    ASSERT_EQ(plan.size(), 2u);
    for (const PlannedGroup& planned : plan)
        for (const std::uint32_t file : planned.going) EXPECT_FALSE(result.Protected(file));
}

}  // namespace
}  // namespace vz
