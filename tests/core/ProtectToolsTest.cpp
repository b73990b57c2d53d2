/*
 * Runs the scan and remove programs as separate processes on a small tree and checks their output,
 * exit codes and the files left on disk. The scan prints tab-separated rows; the remove tool takes
 * such a list and deletes the checked files. Both take a folder to protect, and both stop with
 * exit code 2 if it doesn't exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TempTree.h"
#include "core/ToolRun.h"

namespace vz {
namespace {

using test::Exists;
using test::RunProgram;
using test::TempTree;
using test::ToolRun;

// The rows of a tab-separated list as "checked path" lines.
std::vector<std::string> Marked(const std::string& rows) {
    std::vector<std::string> marked;
    for (std::size_t at = 0; at < rows.size();) {
        std::size_t end = rows.find('\n', at);
        std::vector<std::string> fields;
        // The bound includes end, so the last field, which has no tab after it, is taken too.
        // Every row needs its line break and at least seven fields: field 1 is the check mark, 5
        // the folder and 6 the name.
        for (std::size_t f = at; f <= end;) {
            const std::size_t tab = std::min(rows.find('\t', f), end);
            fields.push_back(rows.substr(f, tab - f));
            f = tab + 1;
        }
        marked.push_back(fields[1] + ' ' + fields[5] + fields[6]);
        at = end + 1;
    }
    return marked;
}

// "one" has a copy outside orig/, "two" has none; origc/ is no sub-folder of orig/.
class ProtectToolsTest : public ::testing::Test {
protected:
    ProtectToolsTest() {
        for (const char* folder : {"copy", "orig", "orig/sub", "origc"}) tree.Folder(folder);
        for (const char* file : {"copy/x", "orig/x", "origc/x"}) tree.File(file, "one");
        for (const char* file : {"orig/y", "orig/sub/y"}) tree.File(file, "two");
    }

    std::string P(const std::string& relative) const { return tree.Path(relative); }

    TempTree tree;
};

TEST_F(ProtectToolsTest, ScanNeverChecksAProtectedFileNorPrintsAnAllProtectedGroup) {
    const ToolRun plain = RunProgram(VZ_SCAN_TOOL, {"--no-cache", tree.Root()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Without protection the first path of each group stays, so both orig/x and orig/y are checked
    // here.
    EXPECT_EQ(Marked(plain.out),
              (std::vector<std::string>{"0 " + P("copy/x"), "1 " + P("orig/x"), "1 " + P("origc/x"),
                                        "0 " + P("orig/sub/y"), "1 " + P("orig/y")}));

    // The folder is given with a trailing slash, while the message on the error stream names it
    // without one. The group of "two" disappears, as both its copies lie under orig.
    const ToolRun run =
        RunProgram(VZ_SCAN_TOOL, {"--no-cache", "--protect", P("orig/"), tree.Root()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Marked(run.out), (std::vector<std::string>{"0 " + P("orig/x"), "1 " + P("copy/x"),
                                                         "1 " + P("origc/x")}))
        << "the protected copy is the one that stays, listed first";
    EXPECT_EQ(run.err, "vevizodav-scan: protected: " + P("orig") + "\n");

    const ToolRun missing = RunProgram(VZ_SCAN_TOOL, {"--protect", P("gone"), tree.Root()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
}

TEST_F(ProtectToolsTest, RemoveKeepsWhatAListChecksUnderAProtectedFolder) {
    const std::string list = P("list");
    const ToolRun scan = RunProgram(VZ_SCAN_TOOL, {"--no-cache", tree.Root()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    // Written after the scan, so the list inside the tree isn't among the files scanned.
    test::WriteText(list, scan.out);

    const ToolRun missing = RunProgram(VZ_REMOVE_TOOL, {"--protect", P("gone"), list});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Exists(P("origc/x"))) << "nothing is removed";

    // The list was made without protection and still checks files under orig, so the remove tool
    // has to refuse them by itself. Exit code 1 goes with files that were kept; origc/x is removed
    // all the same, since sharing the letters "orig" doesn't put it in that folder.
    const ToolRun run = RunProgram(VZ_REMOVE_TOOL, {"--protect", P("orig"), list});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string why = "\tit is in a protected folder\n";
    EXPECT_NE(run.out.find("kept\t" + P("orig/y") + why), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kept\t" + P("orig/x") + why), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("removed\t" + P("origc/x") + "\n"), std::string::npos) << run.out;
    // copy/x and orig/sub/y stay because the list doesn't check them, the other two because they
    // are protected.
    for (const char* file : {"copy/x", "orig/x", "orig/y", "orig/sub/y"})
        EXPECT_TRUE(Exists(P(file))) << file;
    EXPECT_FALSE(Exists(P("origc/x")));
}

}  // namespace
}  // namespace vz
