/*
 * Runs the scan tool as a separate program on small temporary trees and checks what a caller of it
 * sees: exit code, stdout and stderr. A test builds its tree, passes the tool its options and
 * folders, then compares the output either whole or as the set of file names in it. The files are
 * given equal or different contents on purpose, since a file is listed only when another has the
 * same bytes. Exit code 0 stands for a finished scan, 1 for a listed folder that was skipped and 2
 * for refused arguments.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempTree.h"
#include "support/ToolRun.h"
#include "walk/ScanFolder.h"

namespace vz {
namespace {

using test::LocalInstant;
using test::TempTree;
using test::ToolRun;

ToolRun RunTool(const std::vector<std::string>& args) {
    return test::RunProgram(VZ_SCAN_TOOL, args);
}

// Splits on newlines, then on tabs. This suits the default output only: a CSV record may hold a
// raw newline inside quotes and would be cut in two.
std::vector<std::vector<std::string>> FieldsOfLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream fieldsIn(line);
        for (std::string field; std::getline(fieldsIn, field, '\t');) fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

// Takes the last field of each line as the name. The set drops order and repeats, so it shows
// which files were listed, not how many rows there were.
std::set<std::string> NamesPrinted(const ToolRun& run) {
    std::set<std::string> names;
    for (const auto& fields : FieldsOfLines(run.out)) names.insert(fields.back());
    return names;
}

TEST(ScanTool, CsvHasAHeaderAndOneRecordPerRow) {
    TempTree tree;
    tree.File("a,\"1\"", "same");
    tree.File("b\nline", "same");
    const ToolRun run = RunTool({"--format", "csv", tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 47 is the length of the header with its CR and LF: 45 characters and the two of the line
    // end. The comparison thus fails if anything comes before the header.
    EXPECT_EQ(run.out.compare(0, 47, "group,checked,size,modified,folder,name,exact\r\n"), 0);
    // The comma forces quotes around the name and each quote within it is doubled. The three
    // quotes in a row at the end are the doubled last one and the closing one.
    EXPECT_NE(run.out.find(",\"a,\"\"1\"\"\",1\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(",\"b\nline\",1\r\n"), std::string::npos) << run.out;
}

// Groups by space to free, the larger first; a copy may have a name of its own, and a TAB in
// it is escaped as in the rows.
TEST(ScanTool, FoldersPrintsOneLinePerFolder) {
    TempTree tree;
    tree.Folder("a");
    tree.Folder("b");
    tree.Folder("a/Big");
    tree.Folder("b/Big\tcopy");
    tree.Folder("a/Small");
    tree.Folder("b/Small");
    // The two "own" files differ, so a and b are not copies of each other as wholes and only their
    // subfolders can pair up.
    tree.File("a/own", "A");
    tree.File("b/own", "B");
    tree.File("a/Big/1", "one one one");
    // An empty file adds no bytes but is counted: Big is printed with 11 bytes, all from "one one
    // one", and 2 files.
    tree.File("a/Big/e", "");
    tree.File("b/Big\tcopy/1", "one one one");
    tree.File("b/Big\tcopy/e", "");
    tree.File("a/Small/2", "two");
    tree.File("b/Small/2", "two");
    const ToolRun run = RunTool({"--no-cache", "--folders", tree.Path("a"), tree.Path("b")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string r = tree.Root();
    EXPECT_EQ(run.out, "1\t0\tkept\t11\t2\t" + r + "/a/Big/\n" +             //
                           "1\t1\tcopy\t11\t2\t" + r + "/b/Big\\tcopy/\n" +  //
                           "2\t0\tkept\t3\t1\t" + r + "/a/Small/\n" +        //
                           "2\t1\tcopy\t3\t1\t" + r + "/b/Small/\n");
    // The folder list has no choice of format, so the two options together are refused as bad
    // arguments.
    EXPECT_EQ(RunTool({"--folders", "--format", "tsv", tree.Root()}).exitCode, 2);
}

// The usual soft limit of 1024 open files does not stop the walk short of its depth limit: the
// file in the deepest folder walked is listed.
TEST(ScanTool, ADeepTreeIsWalkedToItsBottomUnderTheUsualOpenFileLimit) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A process without privileges can raise its soft limit no further than the hard one, so under
    // a lower hard limit the walk cannot have the files it needs.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < OpenFilesForAWalk)
        GTEST_SKIP() << "the hard limit of open files is " << limit.rlim_max;
    const int levels = static_cast<int>(MaxFolderDepth);  // below "deep", itself one level down
    TempTree tree;
    tree.File("top", "same");
    tree.Folder("deep");
    tree.Chain("deep", "d", levels);
    // With "deep" at level 1, levels - 1 folders below it reach level MaxFolderDepth, while the
    // chain itself goes one folder further.
    tree.ChainFile("deep", "d", levels - 1, "bottom", "same");

    // The shell lowers only the soft limit, and only for itself and what it executes, so the test
    // process keeps its own. The first argument after the script becomes $0, here the tool, and
    // the rest become $@. Because of exec, the exit code is the tool's.
    const ToolRun run = test::RunProgram(
        "/bin/sh", {"-c", "ulimit -Sn 1024 && exec \"$0\" \"$@\"", VZ_SCAN_TOOL, tree.Root()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(NamesPrinted(run), (std::set<std::string>{"top", "bottom"})) << run.err;
    EXPECT_EQ(run.err.find("Too many open files"), std::string::npos) << run.err;
}

TEST(ScanTool, BadArgumentsExitWithTwo) {
    TempTree tree;
    const std::string dir = tree.Root();
    // Apart from the first two sets, which name no folder, each one names a folder that exists, so
    // the options alone must cause the refusal. Among them are an option without its value, a day
    // the calendar lacks (30 February), an hour past 23 and a lower bound above the upper one.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--no-subdirs"},
        {"--bogus", dir},
        {"--size-min", "ten", dir},
        {"--size-max", "99999999999", dir},
        {"--size-max", "", dir},
        {dir, "--size-min"},
        {"--date-from", "2020-02-30", dir},
        {"--date-from", "2020-1-01", dir},
        {"--date-to", "2020-01-01T24:00:00", dir},
        {"--date-to", "2020-01-01X12:00:00", dir},
        {"--format", "xml", dir},
        // The window refuses these bounds too.
        {"--size-min", "5", "--size-max", "1", dir},
        {"--size-min", "-1", dir},
        {"--size-max", "-5", dir},
        {"--date-from", "2020-01-02", "--date-to", "2020-01-01T23:00:00", dir},
        {"--date-from", "1899-12-29", dir},
        {"--exclude", "", dir},
        {"--exclude", "*.o;*.a", dir},
        {"-x", dir},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_FALSE(run.err.empty());
        // The complaint goes to stderr alone, so a program reading the rows does not take it for
        // one.
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(ScanTool, MissingFolderIsReportedAndSkipped) {
    TempTree tree;
    tree.File("a", "same");
    tree.File("b", "same");
    const std::string missing = tree.Path("no-such-folder");

    // The missing folder comes first, so the rows for the second show that the scan went on past
    // it.
    const ToolRun run = RunTool({missing, tree.Root()});

    EXPECT_EQ(run.exitCode, 1) << "not every listed folder was scanned";
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
    EXPECT_EQ(NamesPrinted(run), (std::set<std::string>{"a", "b"}));

    // A name that would break the warning's line or drive the terminal is written escaped.
    const ToolRun hostile =
        RunTool({tree.Path("gone\x1b[31m\nvevizodav-scan: forged"), tree.Root()});
    EXPECT_EQ(hostile.err, "vevizodav-scan: warning: no folder '" + tree.Path("gone") +
                               "\\x1b[31m\\nvevizodav-scan: forged', skipped\n");
}

TEST(ScanTool, WhatCannotBeReadIsSaidOnStderrAndTheScanGoesOn) {
    TempTree tree;
    tree.File("a", "same");
    tree.File("b", "same");
    tree.Folder("deep");
    // Past the open-file limit or past the deepest walk, whichever comes first.
    const std::string deepest = tree.Chain("deep", "d", 2100);
    // Only the start of the path is checked, since the depth at which reading stops depends on the
    // limit met first.
    const std::string said = "cannot read '" + tree.Path("deep/d/");

    const ToolRun run = RunTool({tree.Root()});

    // Unlike a missing folder named on the command line, an unreadable one met during the walk
    // leaves the exit code at 0.
    EXPECT_EQ(run.exitCode, 0);
    // One newline means one warning for the whole chain, not one for each folder below the point
    // where it stopped.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_EQ(NamesPrinted(run), (std::set<std::string>{"a", "b"}));
}

TEST(ScanTool, PrintsOneTabSeparatedLinePerRow) {
    TempTree tree;
    // The byte 0xff never occurs in valid UTF-8, so this name shows that names are printed byte
    // for byte.
    const std::string rawName = "\xff name";
    tree.File("a", "hello");
    tree.File(rawName, "hello");
    // It has five bytes like "hello", so its size alone cannot rule it out.
    tree.File("unique", "other");

    const ToolRun run = RunTool({tree.Root()});

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = FieldsOfLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    std::set<std::string> names;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto& f = lines[k];
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(f[0], "0");
        EXPECT_EQ(f[1], k == 0 ? "0" : "1");
        EXPECT_EQ(f[2], "907060870");  // CRC-32 of "hello"
        EXPECT_EQ(f[3], "5 Bytes");
        EXPECT_FALSE(f[4].empty());
        EXPECT_EQ(f[5], tree.Root() + "/");
        // Which of the two files comes first is left open, so the names are gathered and compared
        // as a set after the loop.
        names.insert(f[6]);
    }
    EXPECT_EQ(names, (std::set<std::string>{"a", rawName}));
}

TEST(ScanTool, OptionsSetTheFilters) {
    TempTree tree;
    tree.Folder("sub");
    // The bound of 1 KB falls between 499 and 1500 bytes, so each size filter keeps one pair and
    // drops the other.
    const std::string small(499, 's'), large(1500, 'l');
    for (const char* name : {"small1", "small2"}) tree.File(name, small);
    for (const char* name : {"large1", "large2"}) tree.File(name, large);
    for (const char* name : {"old1", "old2"}) {
        tree.File(name, "old");
        tree.SetModified(name, LocalInstant(2020, 1, 1, 12, 0, 0));
    }
    for (const char* name : {"sub/deep1", "sub/deep2"}) tree.File(name, "deep");

    struct Case {
        std::vector<std::string> options;
        std::set<std::string> names;
    };
    const std::set<std::string> all{"small1", "small2", "large1", "large2",
                                    "old1",   "old2",   "deep1",  "deep2"};
    // Date bounds include their own second: the old files, set to 12:00:00, pass a --date-to of
    // 12:00:00 but not one of 11:59:59. The other files carry the time of the test run, far later
    // than any bound here.
    const Case cases[] = {
        {{}, all},
        {{"--no-subdirs"}, {"small1", "small2", "large1", "large2", "old1", "old2"}},
        {{"--size-min", "1"}, {"large1", "large2"}},
        {{"--size-max", "1"}, {"small1", "small2", "old1", "old2", "deep1", "deep2"}},
        {{"--date-to", "2020-01-01 12:00:00"}, {"old1", "old2"}},
        {{"--date-to", "2020-01-01T11:59:59"}, {}},
        {{"--date-to", "2020-01-01"}, {"old1", "old2"}},  // the whole day, as in the window
        {{"--date-from", "2020-01-01", "--date-to", "2020-01-01"}, {"old1", "old2"}},
        {{"--date-from", "2020-01-01T12:00:02"},
         {"small1", "small2", "large1", "large2", "deep1", "deep2"}},
        {{"--date-from", "2020-01-01", "--date-to", "2020-01-02"}, {"old1", "old2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.push_back(tree.Root());
        const ToolRun run = RunTool(args);
        // A filter that leaves nothing to list is still a success, as in the case with no names.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(NamesPrinted(run), c.names);
    }
}

TEST(ScanTool, DashHIsHelpUnlessOptionsHaveEnded) {
    const ToolRun help = RunTool({"-h"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, RunTool({"--help"}).out);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);

    TempTree tree;
    tree.Folder("-h");
    tree.File("-h/a", "same");
    tree.File("-h/b", "same");
    // Run from inside the tree so that the folder's argument is exactly "-h"; a full path would
    // not look like an option.
    const ToolRun folder = test::RunProgramIn(tree.Root(), VZ_SCAN_TOOL, {"--", "-h"});
    EXPECT_EQ(folder.exitCode, 0) << folder.err;
    EXPECT_EQ(NamesPrinted(folder), (std::set<std::string>{"a", "b"}));
}

TEST(ScanTool, ExcludeAndHiddenSetTheScopeAndTheFiltersAreSaid) {
    TempTree tree;
    for (const char* folder : {".cache", "build", "src", "src/build"}) tree.Folder(folder);
    // All six files hold the same bytes, so any that are in scope form one group and the names
    // printed are exactly the scope.
    for (const char* file : {"top", "x.tmp", ".cache/c", "build/b", "src/s", "src/build/sb"})
        tree.File(file, "same");
    struct Case {
        std::vector<std::string> options;
        std::set<std::string> names;
        std::string said;
    };
    // A bare "build" drops the folders of that name at both depths, so b and sb go. "build/" drops
    // only the one in the current folder, so sb stays. The size bound there excludes none of these
    // 4-byte files and is present for the wording of the summary.
    const Case cases[] = {
        {{}, {"top", "x.tmp", "b", "s", "sb"}, ""},
        {{"--hidden"},
         {"top", "x.tmp", "c", "b", "s", "sb"},
         "vevizodav-scan: Filters: hidden folders included\n"},
        {{"--exclude", "*.tmp", "--exclude", "build"},
         {"top", "s"},
         "vevizodav-scan: Filters: 2 exclusions\n"},
        // A pattern with a '/' is one folder, from the current folder when relative.
        {{"--exclude", "build/", "--size-max", "1"},
         {"top", "x.tmp", "s", "sb"},
         "vevizodav-scan: Filters: size 1 KB or less; 1 exclusion\n"},
        {{"--exclude", tree.Path("src")},
         {"top", "x.tmp", "b"},
         "vevizodav-scan: Filters: 1 exclusion\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        // The tree is both the current folder and the one scanned, which lets the relative pattern
        // "build/" point into it.
        args.push_back(".");
        const ToolRun run = test::RunProgramIn(tree.Root(), VZ_SCAN_TOOL, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(NamesPrinted(run), c.names);
        EXPECT_EQ(run.err, c.said) << "and nothing when no filter is on";
    }
}

}  // namespace
}  // namespace vz
