// vevizodav-remove --folders on small trees: what --folders listed is changed, or not, before
// the removal, and nothing the folder that stays lacks may go.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/TempTree.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

using test::Exists;
using test::TempTree;
using test::ToolRun;

// a/Trip is the original; b/Trip its copy, with an empty file and a sub-folder holding none.
void MakeTrips(const TempTree& tree) {
    // Both sides get the same names and contents under Trip, so the scan finds b/Trip to be a full
    // copy of a/Trip.
    for (const char* side : {"a", "b"}) {
        const std::string trip = std::string(side) + "/Trip";
        tree.Folder(side);
        tree.Folder(trip);
        tree.Folder(trip + "/sub");
        tree.Folder(trip + "/none");
        tree.File(trip + "/x", "the first photo");
        tree.File(trip + "/y", "the second photo, longer");
        tree.File(trip + "/sub/z", "a third one");
        tree.File(trip + "/empty", "");
        // This text names its side ("only here: a", "only here: b"), so neither a nor b as a whole
        // is held by the other and the match stays at Trip.
        tree.File(std::string(side) + "/own", std::string("only here: ") + side);
    }
}

// b/Old holds two of a/Lib's files under other names and places.
void MakeInside(const TempTree& tree) {
    // Parents stand before their children, so each folder has somewhere to go when it is made.
    for (const char* folder : {"a", "a/Lib", "a/Lib/deep", "b", "b/Old"}) tree.Folder(folder);
    tree.File("a/Lib/deep/one", "first of the library");
    // Nothing in b/Old matches this file, so the match runs one way: a/Lib holds all of b/Old, but
    // b/Old does not hold all of a/Lib.
    tree.File("a/Lib/deep/four", "fourth of the library");
    tree.File("a/Lib/two", "second of the library");
    tree.File("a/Lib/three", "third of the library");
    // Same content as a/Lib/deep/one, and the next line the same as a/Lib/two. Content alone ties
    // them together, since names and depth both differ.
    tree.File("b/Old/1.jpg", "first of the library");
    tree.File("b/Old/2.jpg", "second of the library");
    tree.File("b/own", "only in b");
}

// Changes the first occurrence only. A text that is not found fails the test, so a case cannot
// pass on a list it never altered.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // A fatal assertion returns from this helper alone: the caller runs on with the text unchanged
    // and the failure recorded.
    ASSERT_NE(at, std::string::npos) << from << " in " << text;
    text.replace(at, from.size(), to);
}

// One row of the table below: how to build the tree, what happens to it or to the list after the
// scan, and what the removal must then leave behind and say.
struct FolderCase {
    const char* name;
    std::function<void(const TempTree&)> make;
    // Between the scan and the removal: the list (its lines) and the tree.
    std::function<void(const TempTree&, std::string&)> change;
    // These go between --folders and the path of the list. A lone "b" is turned into the full path
    // of that folder, which is not known when the table is filled.
    std::vector<std::string> extraArgs;
    // In the table 0 means that what is checked went or would go, 1 that something was kept back,
    // and 2 that the list was refused as a whole.
    int exitCode;
    std::vector<std::string> gone, staying;  // relative paths
    std::string said;                        // a text the removal prints
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FolderCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

void NoChange(const TempTree&, std::string&) {}

// What must outlast any removal on the tree of MakeTrips. It has to stand above Cases: both are
// filled at start-up in order of definition, and With copies this list then.
const std::vector<std::string> Originals = {
    "a/Trip/x", "a/Trip/y", "a/Trip/sub/z", "a/Trip/empty", "a/Trip/none", "a/own", "b/own"};

// Takes its first argument by value, so Originals itself never grows: seven paths and two more
// give a new list of nine.
std::vector<std::string> With(std::vector<std::string> paths,
                              const std::vector<std::string>& more) {
    paths.insert(paths.end(), more.begin(), more.end());
    return paths;
}

// In the changed-byte case "the first phot0" is as long as "the first photo", 15 bytes, so the
// size alone does not give the change away. Of that folder y still goes, while x and b/Trip stay.
const FolderCase Cases[] = {
    {"a copy goes whole, empty file and empty sub-folder too",
     MakeTrips,
     NoChange,
     {},
     0,
     {"b/Trip"},
     Originals,
     "removed folder\t"},
    {"a dry run names all and removes nothing",
     MakeTrips,
     NoChange,
     {"--dry-run"},
     0,
     {},
     With(Originals, {"b/Trip/x", "b/Trip/none"}),
     "would remove folder\t"},
    {"a folder inside another by other names goes",
     MakeInside,
     NoChange,
     {},
     0,
     {"b/Old"},
     {"a/Lib/deep/one", "a/Lib/two", "a/Lib/three", "b/own"},
     "removed folder\t"},
    {"one byte changed since the scan: that file and its folder stay",
     MakeTrips,
     [](const TempTree& t, std::string&) { t.File("b/Trip/x", "the first phot0"); },
     {},
     1,
     {"b/Trip/y"},
     With(Originals, {"b/Trip/x"}),
     "/b/Trip/x\tno copy of it under "},
    {"a file added since the scan: the folder stays whole",
     MakeTrips,
     [](const TempTree& t, std::string&) { t.File("b/Trip/new", "the first photo"); },
     {},
     1,
     {},
     With(Originals, {"b/Trip/x", "b/Trip/new"}),
     "files now, the list says"},
    {"a symbolic link in the checked folder's place is not followed",
     MakeTrips,
     [](const TempTree& t, std::string&) {
         // The files can still be reached through b/Trip with their old contents, so comparing
         // them would find nothing amiss. That b/Moved/x survives shows the link was not followed.
         std::filesystem::rename(t.Path("b/Trip"), t.Path("b/Moved"));
         ASSERT_EQ(::symlink(t.Path("b/Moved").c_str(), t.Path("b/Trip").c_str()), 0);
     },
     {},
     1,
     {},
     With(Originals, {"b/Moved/x", "b/Moved/sub/z"}),
     "a symbolic link"},
    {"a file in the checked folder's place stays",
     MakeTrips,
     [](const TempTree& t, std::string&) {
         // The folder has to go first, as a file cannot be written over a folder of the same name.
         std::filesystem::remove_all(t.Path("b/Trip"));
         // The content is that of a/Trip/x, so a copy does exist in the folder that stays. The row
         // promised a folder, though, and that alone must stop the removal.
         t.File("b/Trip", "the first photo");
     },
     {},
     1,
     {},
     With(Originals, {"b/Trip"}),
     "not a folder any more"},
    {"a protected folder stays",
     MakeTrips,
     NoChange,
     {"--protect", "b"},
     1,
     {},
     With(Originals, {"b/Trip/x"}),
     "protected"},
    {"the kept folder checked by hand leaves its group whole",
     MakeTrips,
     [](const TempTree&, std::string& list) { Replace(list, "\t0\tkept", "\t1\tkept"); },
     {},
     1,
     {},
     With(Originals, {"b/Trip/x"}),
     "is checked too"},
    {"a folder holding the kept one is never removed",
     MakeTrips,
     [](const TempTree& t, std::string& list) {
         // Unchecks b/Trip, which leaves the row added next as the one under test.
         Replace(list, "\t1\tcopy\t", "\t0\tcopy\t");
         // A checked row for the root of the tree, which contains a/Trip. Taking it would take the
         // folder that is to stay as well.
         list += "1\t1\tcopy\t1\t1\t" + t.Root() + "/\n";
     },
     {},
     1,
     {},
     With(Originals, {"b/Trip/x"}),
     "holds the folder that stays"},
    {"a file row among the lines refuses the list",
     MakeTrips,
     [](const TempTree& t, std::string& list) {
         // Seven fields with folder and name apart, as the scan writes without --folders; a folder
         // row has six. The good row for b/Trip is not acted on either.
         list += "0\t1\t12345678\t15\t2024-01-01 00:00\t" + t.Root() + "/b/Trip/\tx\n";
     },
     {},
     2,
     {},
     With(Originals, {"b/Trip/x"}),
     ""},
};

class FolderRemoval : public ::testing::TestWithParam<FolderCase> {};

// Builds the tree, scans it, lets the case alter the tree or the list, runs the removal on that
// list, and then compares exit code, disk and output with the case.
TEST_P(FolderRemoval, TakesOnlyWhatTheFolderThatStaysHolds) {
    const FolderCase& c = GetParam();
    TempTree tree;
    c.make(tree);
    const ToolRun scan =
        test::RunProgram(VZ_SCAN_TOOL, {"--no-cache", "--folders", tree.Path("a"), tree.Path("b")});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    // At least one row must be checked. Without this, the cases that expect nothing to go would
    // pass on an empty list.
    ASSERT_NE(scan.out.find("\t1\t"), std::string::npos) << scan.out;
    std::string list = scan.out;
    c.change(tree, list);
    // The list lies beside a and b, not inside them, so writing it does not alter a scanned
    // folder.
    test::WriteText(tree.Path("list"), list);
    std::vector<std::string> args{"--folders"};
    for (const std::string& arg : c.extraArgs) args.push_back(arg == "b" ? tree.Path("b") : arg);
    args.push_back(tree.Path("list"));
    const ToolRun run = test::RunProgram(VZ_REMOVE_TOOL, args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    for (const std::string& path : c.gone) EXPECT_FALSE(Exists(tree.Path(path))) << path;
    for (const std::string& path : c.staying) EXPECT_TRUE(Exists(tree.Path(path))) << path;
    // An empty text is found at position 0 of any output, so a case with no text to look for
    // passes here.
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    if (c.exitCode == 2) {
        EXPECT_EQ(run.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, FolderRemoval, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             // GoogleTest takes letters, digits and underscores in these names,
                             // and no name twice. Two cases must therefore still differ once
                             // blanks and punctuation are gone.
                             std::string name;
                             // The cast below keeps a char with its high bit set from reaching
                             // isalnum as a negative value, which is undefined.
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The folders a removal took, empty sub-folder too, come back with their files on --undo.
TEST(FolderRemovalUndo, BringsBackTheFoldersAndTheirFiles) {
    TempTree tree;
    MakeTrips(tree);
    // The pointer may go stale once setenv runs, so the value is copied on the next line. Later
    // the pointer is just compared with null, to tell an unset variable from an empty one.
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("XDG_STATE_HOME", tree.Path("state").c_str(), 1);
    const ToolRun scan =
        test::RunProgram(VZ_SCAN_TOOL, {"--no-cache", "--folders", tree.Path("a"), tree.Path("b")});
    test::WriteText(tree.Path("list"), scan.out);
    const ToolRun run = test::RunProgram(VZ_REMOVE_TOOL, {"--folders", tree.Path("list")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Without this check the files found after the undo might never have left.
    EXPECT_FALSE(Exists(tree.Path("b/Trip")));
    const ToolRun undo = test::RunProgram(VZ_REMOVE_TOOL, {"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    // The checks up to here are non-fatal, so a failed one cannot return early and leave the
    // variable pointing into this tree for later tests.
    if (before != nullptr)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    for (const char* path : {"b/Trip/x", "b/Trip/y", "b/Trip/sub/z", "b/Trip/empty", "b/Trip/none"})
        EXPECT_TRUE(Exists(tree.Path(path))) << path;
    EXPECT_EQ(test::ReadText(tree.Path("b/Trip/sub/z")), "a third one");
}

// A folder moved to the trash goes file by file, each with its .trashinfo naming where it was,
// and an undo brings the folder back from there.
TEST(FolderRemovalTrash, EachFileGoesToTheTrashAndComesBack) {
    TempTree tree;
    MakeTrips(tree);
    // Both variables stay in scope up to the undo at the end, so the removal and the undo work
    // with the same trash and the same state inside the tree.
    const test::ScopedEnv data("XDG_DATA_HOME", tree.Path("data"));
    const test::ScopedEnv state("XDG_STATE_HOME", tree.Path("state"));
    const ToolRun scan =
        test::RunProgram(VZ_SCAN_TOOL, {"--no-cache", "--folders", tree.Path("a"), tree.Path("b")});
    test::WriteText(tree.Path("list"), scan.out);
    const ToolRun run =
        test::RunProgram(VZ_REMOVE_TOOL, {"--folders", "--trash", tree.Path("list")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(Exists(tree.Path("b/Trip")));
    std::vector<std::string> infos;
    // The iterator throws if the folder is missing, which fails the test too.
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("data/Trash/info")))
        infos.push_back(test::ReadText(entry.path().string()));
    // Trip, sub and none get no entry of their own, although they are gone from b.
    EXPECT_EQ(infos.size(), 4u) << "x, y, sub/z and the empty file";
    bool named = false;
    // Directory order is unspecified, so a hit in any of the files counts.
    for (const std::string& info : infos) named |= info.find("Trip/sub/z") != std::string::npos;
    EXPECT_TRUE(named);
    for (const char* path : {"a/Trip/x", "a/Trip/sub/z", "b/own"})
        EXPECT_TRUE(Exists(tree.Path(path))) << path;

    const ToolRun undo = test::RunProgram(VZ_REMOVE_TOOL, {"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_EQ(test::ReadText(tree.Path("b/Trip/sub/z")), "a third one");
    // The undo must also clear the entries, or the trash would list files that are back in place.
    EXPECT_TRUE(std::filesystem::is_empty(tree.Path("data/Trash/info")));
}

}  // namespace
}  // namespace vz
