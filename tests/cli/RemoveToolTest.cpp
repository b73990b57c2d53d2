/*
 * Runs the removal tool on lists in both formats, scanned, edited or written by hand, and checks
 * what is left on disk, the reasons printed and the exit code. The fixture makes two pairs of
 * equal files whose names are hard to write in a list. A test saves its list at `list`, often from
 * ScannedList, may change files after that, and then calls Remove. An exit code of 0 means all
 * went as listed, 1 that something was kept and 2 that the run was refused. The test of the keep
 * rules also works out the expected output in its own process, through the functions of the core.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "removal/ListedRemoval.h"
#include "results/RemovalPlan.h"
#include "results/RowFormat.h"
#include "support/TempTree.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

using test::Exists;
using test::TempTree;
using test::ToolRun;

ToolRun Scan(const std::string& folder) {
    return test::RunProgram(VZ_SCAN_TOOL, {folder});
}

ToolRun Remove(const std::vector<std::string>& args) {
    return test::RunProgram(VZ_REMOVE_TOOL, args);
}

class RemoveToolTest : public ::testing::Test {
protected:
    // Two groups: names with a TAB, a newline and a backslash, and a name that is not UTF-8.
    RemoveToolTest() {
        tree.Folder("a");
        tree.Folder("b");
        tree.File("a/tab\there", "first content");
        tree.File("b/new\nline\\x", "first content");
        tree.File("a/caf\xe9", "second content");
        tree.File("b/caf\xe9", "second content");
        list = tree.Path("list");
    }

    // Scans the tree as it is at the moment of the call. The list file lies in the tree too, but
    // has no equal there and so forms no group.
    std::string ScannedList() {
        const ToolRun scan = Scan(tree.Root());
        EXPECT_EQ(scan.exitCode, 0) << scan.err;
        return scan.out;
    }

    TempTree tree;
    std::string list;
};

TEST_F(RemoveToolTest, RemovesTheCheckedCopiesOfAScannedListAndKeepsTheOthers) {
    test::WriteText(list, ScannedList());
    // Comes before the real run, which still needs all four files; had the dry run removed one,
    // the real run would not come out clean.
    const ToolRun dry = Remove({"--dry-run", list});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(dry.out.find("would remove\t"), 0u) << dry.out;

    const ToolRun run = Remove({"--verbose", list});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    // Progress goes to the error stream, so the standard output holds nothing but results.
    EXPECT_EQ(run.err.find("vevizodav-remove: comparing /"), 0u) << run.err;
    int present = 0;
    for (const char* name : {"a/tab\there", "b/new\nline\\x", "a/caf\xe9", "b/caf\xe9"})
        present += Exists(tree.Path(name)) ? 1 : 0;
    // Two of the four are left, and the last two checks find at least one in each pair, so each
    // pair lost exactly one.
    EXPECT_EQ(present, 2);
    EXPECT_NE(run.out.find("removed\t"), std::string::npos);
    EXPECT_TRUE(Exists(tree.Path("a/tab\there")) || Exists(tree.Path("b/new\nline\\x")));
    EXPECT_TRUE(Exists(tree.Path("a/caf\xe9")) || Exists(tree.Path("b/caf\xe9")));
}

TEST_F(RemoveToolTest, AGroupWithEveryRowCheckedOrAChangedKeptCopyStays) {
    std::string rows = ScannedList();
    // Starting again from the front is fine, as a replaced mark no longer matches and the search
    // runs out.
    for (std::size_t tab = rows.find("\t0\t"); tab != std::string::npos; tab = rows.find("\t0\t"))
        rows.replace(tab, 3, "\t1\t");  // every row checked by hand
    test::WriteText(list, rows);
    ToolRun run = Remove({list});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("every copy of its group is checked"), std::string::npos) << run.out;

    // The run before removed nothing, so this scan finds both pairs again. The list is written
    // before the files change.
    test::WriteText(list, ScannedList());
    // After these three writes a/ has "first content" and b/ has "first CONTENT". Both are 13
    // bytes long, so it takes a comparison of the contents to see that the pair no longer matches.
    tree.File("a/tab\there", "first CONTENT");
    tree.File("b/new\nline\\x", "first CONTENT");  // whichever was kept, it now differs...
    tree.File("a/tab\there", "first content");     // ...from the other
    run = Remove({list});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(Exists(tree.Path("a/tab\there")));
    EXPECT_TRUE(Exists(tree.Path("b/new\nline\\x")));
}

// The kept copy's name, with a line break and terminal controls, is named in the reason: it
// can neither forge a line of the report nor repaint one.
TEST_F(RemoveToolTest, PathsInReasonsAreEscapedLikeTheList) {
    // The line break would start a line that looks like a result. ESC [2K erases the current line
    // in a terminal and ESC [1G goes back to its first column.
    const std::string hostile = "kept\nremoved\tforged\x1b[2K\x1b[1Gremoved";
    // The two contents differ on purpose: the removal must then refuse b/copy and name the kept
    // file in its reason.
    tree.File("a/" + hostile, "one content");
    tree.File("b/copy", "another content");
    // Written by hand, since a scan would not put two different files in one group. The sizes, 11
    // and 15, are the true ones.
    test::WriteText(list, "0\t0\t1\t11 Bytes\t01/01/2000\t" + tree.Path("a/") + "\t" +
                              EscapeListField(hostile) + "\n0\t1\t1\t15 Bytes\t01/01/2000\t" +
                              tree.Path("b/") + "\tcopy\n");
    const ToolRun run = Remove({list});
    EXPECT_EQ(run.exitCode, 1);
    // The whole output is compared, so a second line from the name would fail the test. The
    // controls have to appear as backslash escapes.
    EXPECT_EQ(run.out, "kept\t" + tree.Path("b/copy") + "\tthe unchecked copy " + tree.Path("a/") +
                           "kept\\nremoved\\tforged\\x1b[2K\\x1b[1Gremoved" +
                           " now differs from it\n");
}

TEST_F(RemoveToolTest, LinkHardReplacesTheCheckedCopiesAndKeepsEveryPath) {
    test::WriteText(list, ScannedList());
    // The dry run comes first, while there is still something to link.
    const ToolRun dry = Remove({"--link", "hard", "--dry-run", list});
    EXPECT_EQ(dry.exitCode, 0) << dry.err << dry.out;
    EXPECT_EQ(dry.out.find("would link\t"), 0u) << dry.out;

    const ToolRun run = Remove({"--link", "hard", list});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_EQ(run.out.find("linked\t"), 0u) << run.out;
    // Both names of a pair must still exist and lead to the same inode, which is what makes them
    // hard links of one file.
    for (const auto& [a, b] :
         {std::pair{"a/tab\there", "b/new\nline\\x"}, std::pair{"a/caf\xe9", "b/caf\xe9"}}) {
        struct stat first, second;
        ASSERT_EQ(::stat(tree.Path(a).c_str(), &first), 0) << a;
        ASSERT_EQ(::stat(tree.Path(b).c_str(), &second), 0) << b;
        EXPECT_EQ(first.st_ino, second.st_ino) << a;
    }
    // The same list a second time: its checked rows are already links to the kept copies, so the
    // run reports that and ends with 1, not 0.
    const ToolRun again = Remove({"--link", "hard", list});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.out.find("nothing to do"), std::string::npos) << again.out;
}

// Files of two owners: the root-owned one and the user's, as after copying a file between
// them. Linked, the path of one would belong to the other.
TEST_F(RemoveToolTest, LinkHardKeepsAFileOfAnotherOwnerUnlessAnyOwnerIsGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    const std::string first = tree.Path("a/caf\xe9"), second = tree.Path("b/caf\xe9");
    // The owners are bare numbers, so no such accounts need to exist. What matters is that the two
    // differ.
    ASSERT_EQ(::chown(first.c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chown(second.c_str(), 23456, 23456), 0);
    // Starts from a zeroed struct, so a failed stat gives 0 and a recorded failure instead of a
    // stray value.
    const auto inode = [](const std::string& path) {
        struct stat st = {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_ino;
    };
    test::WriteText(list, ScannedList());
    // The dry run has to give the same refusal as the real one. It goes first because the real run
    // links the other pair.
    for (const bool dryRun : {true, false}) {
        const ToolRun run = dryRun ? Remove({"--link", "hard", "--dry-run", list})
                                   : Remove({"--link", "hard", list});
        EXPECT_EQ(run.exitCode, 1) << dryRun << run.err;
        EXPECT_NE(run.out.find("\towned by another user\n"), std::string::npos) << run.out;
        EXPECT_NE(inode(first), inode(second)) << dryRun;
    }
    // The other group, of one owner, was linked by the run before: nothing to do there.
    const ToolRun run = Remove({"--link", "hard", "--any-owner", list});
    // The exit code is not looked at here, as the pair linked before has nothing left to do, which
    // by itself makes it 1.
    EXPECT_EQ(run.out.find("owned by another user"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("linked\t"), std::string::npos) << run.out;
    EXPECT_EQ(inode(first), inode(second));
}

TEST_F(RemoveToolTest, AListWithALineThatIsNotARowRemovesNothing) {
    // The scan gives four rows, so the line added here is the fifth, and the error must name it.
    // The good rows before it are not acted on either.
    test::WriteText(list, ScannedList() + "0\t1\tnot a row\n");
    const ToolRun run = Remove({list});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("line 5"), std::string::npos) << run.err;
    // The second is a single argument with a blank inside, so it is unknown as a whole and not
    // read as --trash.
    for (const char* bad : {"--force", "--trash --unknown"}) EXPECT_EQ(Remove({bad}).exitCode, 2);
    // In order: no kind of link, an unknown kind, linking together with the trash, --any-owner
    // without --link, and --any-owner with a kind other than hard.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--link"},
                                               {"--link", "soft", list},
                                               {"--link", "hard", "--trash", list},
                                               {"--any-owner", list},
                                               {"--link", "clone", "--any-owner", list}})
        EXPECT_EQ(Remove(bad).exitCode, 2) << bad.back();
    EXPECT_EQ(Remove({tree.Path("no such list")}).exitCode, 2);
    // Looks back over all the runs above: not one of them may have touched a file.
    for (const char* name : {"a/tab\there", "b/new\nline\\x", "a/caf\xe9", "b/caf\xe9"})
        EXPECT_TRUE(Exists(tree.Path(name))) << name;
}

// --keep marks every group anew through the core's keep rules, whatever the list says.
TEST_F(RemoveToolTest, KeepRulesMarkEveryGroupAsTheCoreDoes) {
    // The ages cross over between the pairs: oldest keeps the b/ file of the first pair (2019
    // before 2020) and the a/ file of the second (2018 before 2021), and newest the other two. A
    // rule that simply took one folder would be caught.
    tree.SetModified("a/tab\there", test::LocalInstant(2020, 1, 1, 12, 0, 0));
    tree.SetModified("b/new\nline\\x", test::LocalInstant(2019, 1, 1, 12, 0, 0));
    tree.SetModified("a/caf\xe9", test::LocalInstant(2018, 1, 1, 12, 0, 0));
    tree.SetModified("b/caf\xe9", test::LocalInstant(2021, 1, 1, 12, 0, 0));
    std::string rows = ScannedList();
    for (std::size_t tab = rows.find("\t1\t"); tab != std::string::npos; tab = rows.find("\t1\t"))
        rows.replace(tab, 3, "\t0\t");  // nothing checked
    test::WriteText(list, rows);
    // With no row checked there is nothing to remove, so any output in the loop below comes from
    // --keep.
    EXPECT_EQ(Remove({"--dry-run", list}).out, "") << "without --keep the list's marks stand";

    const struct {
        const char* word;
        KeepRule rule;
    } rules[] = {{"first", KeepRule::First},
                 {"oldest", KeepRule::Oldest},
                 {"newest", KeepRule::Newest},
                 {"shortest-path", KeepRule::ShortestPath}};
    for (const auto& r : rules) {
        SCOPED_TRACE(r.word);
        // The list is read afresh for each rule, so the marks set by one do not carry over to the
        // next.
        std::FILE* in = std::fopen(list.c_str(), "r");
        ASSERT_NE(in, nullptr);
        ListedFiles listed;
        std::string error;
        ASSERT_TRUE(ReadRemovalList(in, listed, error)) << error;
        std::fclose(in);
        // Goes before the keep rule, so that the copy to stay is chosen among the rows that are
        // left.
        LeaveOutUnvouched(listed);
        ApplyKeepRule(listed.result, r.rule);
        // One line for each file in the order of the plan. The comparison below is exact, so the
        // tool has to agree on the order too.
        std::string expected;
        for (const PlannedGroup& planned : PlanRemoval(listed.result))
            for (const std::uint32_t file : planned.going)
                expected += "would remove\t" + EscapeListField(listed.result.Path(file)) + "\n";

        const ToolRun run = Remove({"--keep", r.word, "--dry-run", list});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, expected);
        // Keeps the comparison from passing on two empty texts: two pairs lose one file each.
        EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2);
    }
    EXPECT_EQ(Remove({"--keep", "largest", list}).exitCode, 2);
}

// The CSV that vevizodav-scan --format csv and the window's export write is a list too; a file
// changed since, or one whose name the CSV could not write exactly, is kept and not relied on.
TEST_F(RemoveToolTest, ACsvListIsActedOnAndWhatItCannotVouchForIsKept) {
    const ToolRun scan = test::RunProgram(VZ_SCAN_TOOL, {"--format", "csv", tree.Root()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    test::WriteText(list, scan.out);
    ToolRun run = Remove({"--dry-run", list});
    // The exit code is 1 although the first pair could go, because the pair whose names are not
    // UTF-8 is held back.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("would remove\t"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\tits path is not written exactly in the list\n"), std::string::npos)
        << run.out;  // caf\xe9 is not UTF-8

    // Both files get the same new text and are still equal to each other, so comparing them would
    // allow the removal. What stops it is the list, which recorded 13 bytes where there are now
    // 24.
    tree.File("a/tab\there", "first content, rewritten");
    tree.File("b/new\nline\\x", "first content, rewritten");
    run = Remove({list});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("\tit changed since the list was made\n"), std::string::npos) << run.out;
    for (const char* name : {"a/tab\there", "b/new\nline\\x", "a/caf\xe9", "b/caf\xe9"})
        EXPECT_TRUE(Exists(tree.Path(name))) << name;
}

// A folder name that could drive a terminal is escaped in the CSV as in the tab rows, and the
// removal finds the file through the escapes.
TEST_F(RemoveToolTest, ACsvListEscapesControlBytesAndTheRemovalFindsTheFile) {
    // The literal is split because a hex escape takes in all the hex digits that follow: \x9b
    // before "1m" would be read as \x9b1. The bytes c2 9b are the UTF-8 form of the control
    // character U+009B, and the later 9b stands alone, which is not valid UTF-8.
    const std::string odd =
        "c\x1b[31m\x07\x7f\xc2\x9b"
        "1m\x9b"
        "2J";
    tree.Folder(odd);
    // Same content as the first pair, so this becomes a group of three in which the file under a/
    // is the one to stay.
    tree.File(odd + "/copy", "first content");
    const ToolRun scan = test::RunProgram(VZ_SCAN_TOOL, {"--format", "csv", tree.Root()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    // None of these bytes may appear raw anywhere in the CSV, in whatever column.
    for (const char raw : {'\x07', '\x1b', '\x7f', '\x9b'})
        EXPECT_EQ(scan.out.find(raw), std::string::npos) << static_cast<int>(raw);
    // Each such byte is written as a backslash, an x and two hex digits, while printable
    // characters such as [31m stay as they are. The 1 at the end is the check mark of the row.
    EXPECT_NE(scan.out.find("/c\\x1b[31m\\x07\\x7f\\xc2\\x9b1m\\x9b2J/,copy,1\r\n"),
              std::string::npos)
        << scan.out;
    test::WriteText(list, scan.out);

    const ToolRun run = Remove({list});
    EXPECT_NE(run.out.find("removed\t" + EscapeListField(tree.Path(odd + "/copy")) + "\n"),
              std::string::npos)
        << run.out;
    // Looked up under the raw name, so the removal must have turned the escapes back into the very
    // same bytes.
    EXPECT_FALSE(Exists(tree.Path(odd + "/copy")));
    EXPECT_TRUE(Exists(tree.Path("a/tab\there")));
}

// The scanner lists files deeper than any path the system takes; their rows, past PATH_MAX or
// past the longest row the remover holds, are left alone and named, and the rest is acted on.
// A group left without its unchecked row is all checked, and stays whole.
TEST_F(RemoveToolTest, RowsTooLongToActOnAreLeftAloneAndTheRestIsActedOn) {
    // A name of 200 bytes is within what a file system takes for one name. With its slash it adds
    // 201 to a path, so 30 levels make 6030 bytes, past the 4096 of PATH_MAX on Linux, and 90
    // levels make 18090.
    const std::string name(200, 'n');
    const struct {
        const char* folder;
        int levels;
        const char* reason;
    } deep[] = {{"deep", 30, "its path is longer than PATH_MAX"},
                {"deeper", 90, "it is longer than any row"}};
    for (const auto& d : deep) {
        tree.Folder(d.folder);
        // Chain and ChainFile are used in place of Folder and File because the system refuses a
        // single path of this length.
        tree.Chain(d.folder, name, d.levels);
        tree.ChainFile(d.folder, name, d.levels, "f", std::string(d.folder) + " content");
        // The z sorts these folders after the deep ones, so the deep file is the unchecked row and
        // the short copy the checked one. Once the deep row is left out, nothing in the group
        // stays, and the copy must not go.
        tree.Folder(std::string("z") + d.folder);
        tree.File(std::string("z") + d.folder + "/copy", std::string(d.folder) + " content");
    }
    for (const char* format : {"tsv", "csv"}) {
        SCOPED_TRACE(format);
        const ToolRun scan = test::RunProgram(VZ_SCAN_TOOL, {"--format", format, tree.Root()});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        test::WriteText(list, scan.out);

        // A dry run, so the second format finds the same tree as the first.
        const ToolRun run = Remove({"--dry-run", list});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        for (const auto& d : deep) {
            // The rows that are too long are named on the error stream, while the copies kept
            // because of them are reported among the results.
            EXPECT_NE(run.err.find(" left alone: " + std::string(d.reason) + "\n"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.out.find("kept\t" + tree.Path(std::string("z") + d.folder + "/copy")),
                      std::string::npos)
                << run.out;
        }
        // The pair in a/ and b/ shares the list with the long rows and must still be handled as
        // usual.
        EXPECT_NE(run.out.find("would remove\t" + EscapeListField(tree.Path("b/new\nline\\x"))),
                  std::string::npos)
            << run.out;
    }
}

}  // namespace
}  // namespace vz
