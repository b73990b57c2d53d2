#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderHandle.h"
#include "removal/VerifiedRemoval.h"
#include "results/GroupViews.h"
#include "results/KeepRules.h"
#include "results/Protection.h"
#include "results/RemovalPlan.h"
#include "results/Selections.h"
#include "support/ResultRows.h"
#include "support/TempTree.h"

namespace vz {
namespace {

// A tree holding the folders of the results below, so that a protected folder is one that is.
class ProtectedFolders : public ::testing::Test {
protected:
    ProtectedFolders() {
        for (const char* folder : {"a", "b", "p", "p/sub", "pc"}) tree.Folder(folder);
    }

    // "/p/x" is tree.Root() + "/p/x".
    std::string P(const std::string& path) const { return tree.Root() + path; }

    // /p is protected, /pc only shares its first letters. The second group has every copy
    // under /p, the others have a copy outside it.
    ScanResult Fixture() const {
        ScanResult result = ResultOf({
            {{P("/a/x"), true, 30}, {P("/p/x"), true, 10}, {P("/pc/x"), false, 20}},
            {{P("/p/y"), true}, {P("/p/sub/y"), true}},
            {{P("/a/z"), false, 5}, {P("/b/z"), true, 6}},
        });
        result.Protect(std::vector<std::string>{P("/p")});
        return result;
    }

    test::TempTree tree;
};

TEST_F(ProtectedFolders, CoverTheirSubFoldersOnlyAndGroupsAllUnderThemGo) {
    ScanResult result = Fixture();
    std::vector<bool> protectedFiles;
    for (std::size_t i = 0; i < result.files.size(); ++i)
        protectedFiles.push_back(result.Protected(i));
    EXPECT_EQ(protectedFiles, (std::vector<bool>{false, true, false, true, true, false, false}));
    EXPECT_EQ(Marks(result), "+--|--|-+") << "a protected file's mark is taken off";
    EXPECT_EQ(FilesOfProtectedGroups(result), (std::vector<std::size_t>{3, 4}));
    DropProtectedGroups(result);
    EXPECT_EQ(result.groups.size(), 2u);
    EXPECT_EQ(Marks(result), "+--|-+");
    EXPECT_EQ(result.groups[1].shade, 1) << "the shades alternate as before";

    ScanResult growing;
    growing.Protect(std::vector<std::string>{P("/p/")});
    growing.StartGroup(1);
    for (const char* folder : {"/p/", "/pc/"}) {
        ResultFile file;
        file.name = "f";
        file.checked = true;
        growing.AddFile(P(folder), file);
    }
    EXPECT_EQ(Marks(growing), "-+") << "a file added under /p comes unchecked";
}

TEST_F(ProtectedFolders, NoCommandOrRuleChecksAProtectedFileAndRemovalLeavesIt) {
    const auto keep = [](KeepRule rule, std::vector<std::string> folders = {}) {
        return [rule, folders](ScanResult& result) { ApplyKeepRule(result, rule, folders); };
    };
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
        {"keep by folder order", keep(KeepRule::FolderOrder, {P("/b"), P("/a")}), "+-+|+-"},
        {"check in /", [](ScanResult& r) { CheckInFolder(r, "/", true); }, "+-+|-+"},
        {"check in /p", [&](ScanResult& r) { CheckInFolder(r, P("/p"), false); }, "+--|-+"},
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
    result.files[1].checked = true;
    const std::vector<PlannedGroup> plan = PlanRemoval(result);
    ASSERT_EQ(plan.size(), 2u);
    for (const PlannedGroup& planned : plan)
        for (const std::uint32_t file : planned.going) EXPECT_FALSE(result.Protected(file));
}

// However a path spells its way, it is under /p when it passes through /p itself.
TEST_F(ProtectedFolders, GoByTheFolderNotByHowAPathSpellsIt) {
    tree.Symlink(P("/p"), "plink");
    const struct {
        std::string folder;
        bool isProtected;
    } cases[] = {
        {P("/p/sub/"), true},     {P("//p/sub/"), true}, {"/" + P("/p/sub/"), true},
        {P("/./p/./sub/"), true}, {P("/p//"), true},     {P("/plink/sub/"), true},
        {P("/p/../pc/"), true},  // it went through /p: a ".." takes back none of the way
        {P("/pc/"), false},       {P("//pc/./"), false}, {P("/gone/p/"), false},
    };
    ScanResult result;
    result.Protect(std::vector<std::string>{P("/p")});
    result.StartGroup(1);
    for (const auto& c : cases) {
        ResultFile file;
        file.name = "f";
        file.checked = true;
        result.AddFile(c.folder, file);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(result.Protected(i), cases[i].isProtected) << cases[i].folder;
        EXPECT_EQ(result.files[i].checked, !cases[i].isProtected) << cases[i].folder;
    }
    result.Protect(std::vector<std::string>{P("/gone")});
    EXPECT_TRUE(result.ProtectedFolders().empty()) << "a folder that is not there protects none";
}

// Past the longest path one call takes, the folders are opened one inside the other.
TEST_F(ProtectedFolders, CoverFoldersDeeperThanAnyPathACallTakes) {
    const std::string name(100, 'd');
    const int levels = PATH_MAX / 101 + 10;
    const std::string deepest = tree.Chain("p", name, levels);
    std::string deep = P("/p");
    for (int k = 0; k < levels - 5; ++k) deep += "/" + name;
    ASSERT_GT(deep.size(), std::size_t{PATH_MAX});
    FolderHandle held;
    ASSERT_EQ(OpenFolderNoFollow(deep, held), 0);
    struct stat st;
    ASSERT_EQ(held.StatSelf(st), 0);

    ScanResult result;
    result.Protect(std::vector<FolderIdentity>{IdentityOf(st)});
    result.StartGroup(1);
    for (const std::string& folder : {deepest + "/", deep + "/", P("/p/") + name + "/"}) {
        ResultFile file;
        file.name = "f";
        result.AddFile(folder, file);
    }
    EXPECT_TRUE(result.Protected(0)) << "below it";
    EXPECT_TRUE(result.Protected(1)) << "itself";
    EXPECT_FALSE(result.Protected(2)) << "above it";
}

// The removal's own walk to a file looks at each folder on its way, so a file that reached it
// past the result's marks still stays; a protected file is still the copy compared with.
TEST_F(ProtectedFolders, TheRemovalsWalkRefusesThemWhateverThePathButComparesWithThem) {
    for (const char* file : {"p/x", "a/x", "p/sub/x"}) tree.File(file, "same");
    RemovalOps ops;
    ops.Protect(IdentitiesOf({P("/p")}));
    const std::vector<GroupMember> group = {
        {P("/p/x"), false, std::nullopt},
        {"/" + P("/a/x"), true, std::nullopt},
        {P("//p//sub/x"), true, std::nullopt},
    };
    const std::vector<ActResult> results = RemoveCheckedCopies(group, {}, ops);
    EXPECT_EQ(results[1].outcome, ActOutcome::Done) << results[1].reason;
    EXPECT_EQ(results[2].outcome, ActOutcome::Kept);
    EXPECT_EQ(results[2].reason, "it is in a protected folder");
    EXPECT_TRUE(test::Exists(P("/p/sub/x")));
    EXPECT_FALSE(test::Exists(P("/a/x")));
}

}  // namespace
}  // namespace vz
