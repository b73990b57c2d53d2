// Which copy vevizodav-scan and vevizodav-remove --keep keep, on a tree where the first by path
// is the wrong one, and how they refuse rules they cannot follow.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/KeptCopyTree.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

using test::RowPaths;
using test::ToolRun;

// Options come first, then the folders in the order Listed gives them, which the folder-order rule
// depends on. Hidden files are asked for so that not-hidden has copies to choose between.
ToolRun Scan(const test::KeptCopyTree& lib, std::vector<std::string> args) {
    args.insert(args.end(), {"--no-cache", "--hidden"});
    for (const std::string& folder : lib.Listed()) args.push_back(folder);
    return test::RunProgram(VZ_SCAN_TOOL, args);
}

// The paths after "would remove\t".
std::set<std::string> WouldRemove(const std::string& out) {
    // A set, so the comparisons do not depend on the order of the output.
    std::set<std::string> paths;
    std::istringstream in(out);
    // The prefix is 13 characters long, twelve for the two words and their blank and one for the
    // tab. What follows it is the path.
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 13, "would remove\t") == 0) paths.insert(line.substr(13));
    return paths;
}

// Each test gets a tree of its own. The helpers scan it anew when called, so their answers follow
// what is on disk at that moment.
class KeptCopyTools : public ::testing::Test {
protected:
    // The check is non-fatal because a fatal one cannot be used in a function that returns a
    // value. A second call in one test would overwrite the first list.
    std::string ListOf(const ToolRun& scan) {
        EXPECT_EQ(scan.exitCode, 0) << scan.err;
        const std::string list = lib.tree.Path("list");
        test::WriteText(list, scan.out);
        return list;
    }
    // Joins the unchecked and the checked rows of a default scan, so it covers the files that have
    // a copy. The keep rules move a path between the two halves but do not change the sum.
    std::set<std::string> AllPaths() {
        std::set<std::string> all = RowPaths(Scan(lib, {}).out, "0");
        for (const std::string& path : RowPaths(Scan(lib, {}).out, "1")) all.insert(path);
        return all;
    }
    // What a removal should take when `kept` stays: of eight listed paths, four kept leave four.
    std::set<std::string> Others(const std::set<std::string>& kept) {
        std::set<std::string> others;
        for (const std::string& path : AllPaths())
            if (kept.count(path) == 0) others.insert(path);
        return others;
    }

    test::KeptCopyTree lib;
};

TEST_F(KeptCopyTools, TheScanKeepsTheRealFileTheCopyWithoutAMarkAndTheFolderListedFirst) {
    const ToolRun run = Scan(lib, {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(RowPaths(run.out, "0"), lib.KeptByDefault());
    // With the four that stay, these make up the eight paths the tree has in its groups.
    EXPECT_EQ(RowPaths(run.out, "1").size(), 4u);
    // Listed first in its group, the kept copy is the one vevizodav-remove --keep first keeps.
    EXPECT_EQ(run.out.find("\t0\t"), run.out.find('\t')) << run.out;

    const ToolRun newest = Scan(lib, {"--keep", "newest,path"});
    ASSERT_EQ(newest.exitCode, 0) << newest.err;
    EXPECT_EQ(RowPaths(newest.out, "0"), lib.KeptByNewest());
    EXPECT_EQ(Scan(lib, {"--keep", "newest"}).out, newest.out) << "path closes every list";
}

TEST_F(KeptCopyTools, RemoveKeepsWhatTheRulesSayAndTheListsMarksWithoutThem) {
    const std::string list = ListOf(Scan(lib, {}));
    // Each run is dry, so all the calls below meet the same tree and the same list, and their
    // results can be compared with one another.
    const auto dryRun = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--dry-run", list});
        const ToolRun run = test::RunProgram(VZ_REMOVE_TOOL, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return WouldRemove(run.out);
    };
    const std::set<std::string> byDefault = Others(lib.KeptByDefault());
    EXPECT_EQ(dryRun({}), byDefault);
    // The scan puts the copy to keep first in its group, so keeping the first row gives the same
    // answer as the list's own marks.
    EXPECT_EQ(dryRun({"--keep", "first"}), byDefault);
    // The list's rows are in the scan's order, so folder order is theirs.
    EXPECT_EQ(dryRun({"--keep", "folder-order,not-hidden,no-copy-mark"}), byDefault);
    // The list was marked by the default rules, so this passes only if the given rules replace
    // those marks.
    EXPECT_EQ(dryRun({"--keep", "newest,path"}), Others(lib.KeptByNewest()));
    EXPECT_EQ(dryRun({"--keep", "not-hidden,no-copy-mark,oldest"}), byDefault);
    // The first rule that tells two copies apart decides. Of lib/note.txt and other/note.txt, just
    // one has /lib/ in its path and stays; the later rules matter where both copies lie under lib.
    EXPECT_EQ(dryRun({"--keep", "prefer:/lib/,no-copy-mark,avoid:.thumbs"}),
              Others(lib.Paths({"lib/2020/2020-05 Holiday/IMG_0171.JPG", "lib/movie1.mkv",
                                "lib/report.pdf", "lib/note.txt"})));
}

// Nothing is printed, removed or marked: the run stops at the arguments.
TEST_F(KeptCopyTools, RulesThatCannotBeFollowedAreRefusedWithTheNames) {
    // A good list, so the refusals below can come from the rule alone.
    const std::string list = ListOf(Scan(lib, {}));
    const struct {
        std::string rule;
        const char* says;
    } cases[] = {
        {"largest",
         "unknown keep rule 'largest'; the rules are folder-order, not-hidden, "
         "no-copy-mark, oldest, newest, shortest-path, shallowest, prefer:TEXT, "
         "avoid:TEXT, path"},
        {"newest,,path", "unknown keep rule ''"},
        {"first,newest", "unknown keep rule 'first'"},
        {"prefer:", "the keep rule prefer: needs a TEXT"},
        {"avoid:", "the keep rule avoid: needs a TEXT"},
        {"prefer:lib\nother", "may not hold a NUL or a newline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const ToolRun scan = Scan(lib, {"--keep", c.rule});
        EXPECT_EQ(scan.exitCode, 2);
        EXPECT_TRUE(scan.out.empty());
        EXPECT_NE(scan.err.find("vevizodav-scan: --keep: "), std::string::npos) << scan.err;
        EXPECT_NE(scan.err.find(c.says), std::string::npos) << scan.err;

        // This run is not dry: if a bad rule were let through, files would really go, and the
        // count after the loop would show it.
        const ToolRun remove = test::RunProgram(VZ_REMOVE_TOOL, {"--keep", c.rule, list});
        EXPECT_EQ(remove.exitCode, 2);
        EXPECT_TRUE(remove.out.empty());
        EXPECT_NE(remove.err.find(c.says), std::string::npos) << remove.err;
        EXPECT_NE(remove.err.find("; nothing marked"), std::string::npos) << remove.err;
    }
    // Here --keep comes last and has no value, which must not be taken for a run without rules.
    EXPECT_EQ(test::RunProgram(VZ_REMOVE_TOOL, {list, "--keep"}).exitCode, 2);
    // AllPaths scans again, so this looks at the disk after all the refused runs.
    EXPECT_EQ(AllPaths().size(), 8u) << "every file still there";
    const ToolRun both = Scan(lib, {"--read-all", "--keep", "newest"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("--keep and --read-all exclude each other"), std::string::npos);
}

// The every-file way keeps the order earlier versions gave: its rows are those of the scan
// before any keep priority, by the sort of their checksums.
TEST_F(KeptCopyTools, ReadAllKeepsTheEarlierOrder) {
    const ToolRun run = Scan(lib, {"--read-all"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // If the keep rules were applied here after all, the two sets would be equal.
    EXPECT_NE(RowPaths(run.out, "0"), lib.KeptByDefault());
    // The number of copies that stay is still four, one for each group; the choice among them is
    // what differs.
    EXPECT_EQ(RowPaths(run.out, "0").size(), 4u);
}

TEST_F(KeptCopyTools, OnlyProtectedPrintsTheGroupsAProtectedFolderHoldsACopyOf) {
    // Of the groups in the tree, just the one of note.txt has a copy under other/, so the rest
    // must be absent from the output.
    const ToolRun run = Scan(lib, {"--only-protected", "--protect", lib.tree.Path("other")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(RowPaths(run.out, "0"), lib.Paths({"other/note.txt"}));
    EXPECT_EQ(RowPaths(run.out, "1"), lib.Paths({"lib/note.txt"}));
    // The first column is numbered over the groups that are printed, so the groups left out use up
    // no number.
    EXPECT_EQ(run.out.compare(0, 2, "0\t"), 0) << "the one group takes the first shade";

    EXPECT_EQ(Scan(lib, {"--only-protected"}).out, "") << "no protected folder, no group";
}

}  // namespace
}  // namespace vz
