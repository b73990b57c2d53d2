/*
 * Runs the scan and the removal on a small tree of equal files and checks that nothing under a
 * folder given to --protect is checked by the one or removed by the other. The output of a scan is
 * written to a file and handed to the removal as its list. Marked shortens the rows for
 * comparison, and Respelled rewrites them so that the list names the protected folder in another
 * way or checks rows a scan would not. Protection has to follow the folder on disk, not the text
 * of its path. The last test mounts a folder a second time and is skipped without root or unshare.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TempTree.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

using test::Exists;
using test::RunProgram;
using test::TempTree;
using test::ToolRun;

// The rows of a tab-separated list as "checked path" lines.
std::vector<std::string> Marked(const std::string& rows) {
    std::vector<std::string> marked;
    // Each row must end in a newline, the last one too, as the walk steps from one newline to the
    // next.
    for (std::size_t at = 0; at < rows.size();) {
        std::size_t end = rows.find('\n', at);
        std::vector<std::string> fields;
        // Cuts at each tab, and at the newline for the last field. For "a\tb\n" the newline is at
        // 3: the cuts fall at 1 and 3, and the start moves from 0 to 2 to 4, which ends the loop.
        // An empty last field is kept as well.
        for (std::size_t f = at; f <= end;) {
            const std::size_t tab = std::min(rows.find('\t', f), end);
            fields.push_back(rows.substr(f, tab - f));
            f = tab + 1;
        }
        // Field 1 is the check mark, field 5 the folder with its closing slash and field 6 the
        // name, so a row needs at least seven fields.
        marked.push_back(fields[1] + ' ' + fields[5] + fields[6]);
        at = end + 1;
    }
    return marked;
}

// "one" has a copy outside orig/, "two" has none; origc/ is no sub-folder of orig/.
class ProtectToolsTest : public ::testing::Test {
protected:
    ProtectToolsTest() {
        // The name origc begins with "orig", so a comparison of bare text without the slash would
        // wrongly protect it.
        for (const char* folder : {"copy", "orig", "orig/sub", "origc"}) tree.Folder(folder);
        for (const char* file : {"copy/x", "orig/x", "origc/x"}) tree.File(file, "one");
        // Both copies of "two" lie under orig/, so protecting that folder leaves this group with
        // nothing that could be removed.
        for (const char* file : {"orig/y", "orig/sub/y"}) tree.File(file, "two");
    }

    std::string P(const std::string& relative) const { return tree.Path(relative); }

    TempTree tree;
};

TEST_F(ProtectToolsTest, ScanNeverChecksAProtectedFileNorPrintsAnAllProtectedGroup) {
    // The plain scan comes first as the yardstick: it checks orig/x and orig/y, so their absence
    // among the checked rows below is due to --protect.
    const ToolRun plain = RunProgram(VZ_SCAN_TOOL, {"--no-cache", tree.Root()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(Marked(plain.out),
              (std::vector<std::string>{"0 " + P("copy/x"), "1 " + P("orig/x"), "1 " + P("origc/x"),
                                        "0 " + P("orig/sub/y"), "1 " + P("orig/y")}));

    // The folder is given with a closing slash here, while the message checked below names it
    // without one.
    const ToolRun run =
        RunProgram(VZ_SCAN_TOOL, {"--no-cache", "--protect", P("orig/"), tree.Root()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Marked(run.out), (std::vector<std::string>{"0 " + P("orig/x"), "1 " + P("copy/x"),
                                                         "1 " + P("origc/x")}))
        << "the protected copy is the one that stays, listed first";
    EXPECT_EQ(run.err, "vevizodav-scan: protected: " + P("orig") + "\n");

    // A folder that cannot be found stops the scan. Going on would leave the user believing that
    // something is protected.
    const ToolRun missing = RunProgram(VZ_SCAN_TOOL, {"--protect", P("gone"), tree.Root()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
}

TEST_F(ProtectToolsTest, RemoveKeepsWhatAListChecksUnderAProtectedFolder) {
    const std::string list = P("list");
    // Scanned without --protect, so the list does check files under orig/ and the removal has to
    // hold them back by itself.
    const ToolRun scan = RunProgram(VZ_SCAN_TOOL, {"--no-cache", tree.Root()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    test::WriteText(list, scan.out);

    // The list is good and the run is not dry, so origc/x would be gone if the missing folder were
    // merely skipped.
    const ToolRun missing = RunProgram(VZ_REMOVE_TOOL, {"--protect", P("gone"), list});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Exists(P("origc/x"))) << "nothing is removed";

    // The exit code is 1 because checked rows were kept, even though origc/x from the same list is
    // removed.
    const ToolRun run = RunProgram(VZ_REMOVE_TOOL, {"--protect", P("orig"), list});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string why = "\tit is in a protected folder\n";
    EXPECT_NE(run.out.find("kept\t" + P("orig/y") + why), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kept\t" + P("orig/x") + why), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("removed\t" + P("origc/x") + "\n"), std::string::npos) << run.out;
    for (const char* file : {"copy/x", "orig/x", "orig/y", "orig/sub/y"})
        EXPECT_TRUE(Exists(P(file))) << file;
    EXPECT_FALSE(Exists(P("origc/x")));
}

// The lines of `rows` (tab-separated, or CSV after its header) with every folder under
// `folder` spelled from `spelled` on, and checked exactly where `checked` says.
std::string Respelled(const std::string& rows, const std::string& folder,
                      const std::string& spelled,
                      const std::function<bool(const std::string& path)>& checked) {
    // The two formats are told apart by the first column name of the CSV header; the tab rows have
    // no header.
    const bool csv = rows.compare(0, 6, "group,") == 0;
    const char separator = csv ? ',' : '\t';
    // The folder is one column earlier in the CSV. The check mark is field 1 and the name follows
    // the folder in both formats.
    const std::size_t folderField = csv ? 4 : 5;
    std::string out;
    for (std::size_t at = 0; at < rows.size();) {
        const std::size_t end = rows.find('\n', at);
        std::vector<std::string> fields;
        for (std::size_t f = at; f <= end;) {
            // Quotes get no special treatment, so no field may contain the separator. The plain
            // names of this tree keep to that.
            const std::size_t cut = std::min(rows.find(separator, f), end);
            fields.push_back(rows.substr(f, cut - f));
            f = cut + 1;
        }
        // Moves on before the header is skipped below, or the loop would meet the header again
        // without end.
        at = end + 1;
        if (csv && fields[0] == "group") {
            out += rows.substr(0, end + 1);
            continue;
        }
        std::string& path = fields[folderField];
        // Has to come before the folder is respelled, since `checked` compares with the original
        // path.
        fields[1] = checked(path + fields[folderField + 1]) ? "1" : "0";
        // Swaps the leading part and keeps the rest: with /t/orig/ spelled /t//orig/, the folder
        // /t/orig/sub/ becomes /t//orig/sub/.
        if (path.compare(0, folder.size(), folder) == 0)
            path = spelled + path.substr(folder.size());
        // The carriage return of a CSV row is still part of its last field, so the row ends as it
        // did before.
        for (std::size_t k = 0; k < fields.size(); ++k)
            out += (k ? std::string(1, separator) : "") + fields[k];
        out += '\n';
    }
    return out;
}

// Every row under orig/ checked but orig/sub/y, the copy orig/y has; orig/sub/x has copies
// outside, so only its protection keeps it.
TEST_F(ProtectToolsTest, RemoveKeepsAProtectedFolderHoweverTheListSpellsItsPath) {
    tree.File("orig/sub/x", "one");
    const std::string orig = P("orig/");
    // Leaving orig/sub/y unchecked gives its group a copy that stays. Otherwise orig/y could be
    // kept because its whole group is checked, and the test would say nothing about protection.
    const auto checked = [&](const std::string& path) {
        return path.compare(0, orig.size(), orig) == 0 && path != orig + "sub/y";
    };
    // All of these lead to the same folder on disk. Some differ before its name and some after it.
    const std::string spellings[] = {
        P("/orig/"), P("./orig/"), "/" + P("orig/"), P("orig/./"), P("orig//"),
    };
    for (const char* format : {"tsv", "csv"}) {
        // One scan serves all the spellings of a format, because none of the runs may remove
        // anything.
        const ToolRun scan =
            RunProgram(VZ_SCAN_TOOL, {"--no-cache", "--format", format, tree.Root()});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        for (const std::string& spelled : spellings) {
            SCOPED_TRACE(std::string(format) + " " + spelled);
            test::WriteText(P("list"), Respelled(scan.out, orig, spelled, checked));
            const ToolRun run = RunProgram(VZ_REMOVE_TOOL, {"--protect", P("orig"), P("list")});
            EXPECT_EQ(run.exitCode, 1) << run.err;
            // orig/sub/y is missing here because its row is unchecked, so there is nothing to
            // report about it.
            for (const char* file : {"x", "y", "sub/x"})
                EXPECT_NE(
                    run.out.find("kept\t" + spelled + file + "\tit is in a protected folder\n"),
                    std::string::npos)
                    << file << "\n"
                    << run.out;
            for (const char* file : {"orig/x", "orig/y", "orig/sub/x", "orig/sub/y"})
                EXPECT_TRUE(Exists(P(file))) << file;
        }
    }
}

// A run of `program` with `folder` mounted again at `at`, in a mount namespace of its own.
ToolRun RunWithBindMount(const std::string& folder, const std::string& at, const char* program,
                         const std::vector<std::string>& args) {
    // The mount is private to the new namespace and ends with it. In the script $1 is the folder
    // and $2 the mount point; after the shift, "$@" is the program with its arguments, passed on
    // without being split again. As exec replaces the shell, the exit code is that of the tool.
    std::vector<std::string> line = {
        "-m",      "--propagation",
        "private", "sh",
        "-c",      "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"",
        "sh",      folder,
        at,        program};
    line.insert(line.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/unshare", line);
}

// orig/ is mounted again at bind/: one folder, two paths. Protected by either, it is
// protected through the other, in both tools.
TEST_F(ProtectToolsTest, AFolderMountedTwiceIsProtectedThroughEitherPath) {
    if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    if (!Exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare";
    // A bind mount needs an existing folder to cover. Outside the namespace this one stays empty.
    tree.Folder("bind");
    // Scanned without the mount, so the rows name orig/; they are respelled below for the path by
    // which the removal reaches it.
    const ToolRun scan = RunProgram(VZ_SCAN_TOOL, {"--no-cache", P("copy"), P("orig")});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const struct {
        const char* protectedAs;
        const char* reachedAs;
    } cases[] = {{"orig", "bind"}, {"bind", "orig"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("protected as ") + c.protectedAs + ", reached as " + c.reachedAs);
        // copy/ is named before the protected folder, yet the protected copy must lead its group.
        // Each run sets up the mount anew.
        const ToolRun scanned = RunWithBindMount(
            P("orig"), P("bind"), VZ_SCAN_TOOL,
            {"--no-cache", "--protect", P(c.protectedAs), P("copy"), P(c.reachedAs)});
        ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
        const std::string reached = P(c.reachedAs) + "/";
        EXPECT_EQ(Marked(scanned.out),
                  (std::vector<std::string>{"0 " + reached + "x", "1 " + P("copy/x")}))
            << "the protected copy comes first";

        const std::string copy = P("copy/");
        // Checks all that is not under copy/, so copy/x stays as the copy to compare with and
        // orig/x would be free to go but for its protection.
        const auto checkedOutsideCopy = [&](const std::string& path) {
            return path.compare(0, copy.size(), copy) != 0;
        };
        // Where the folder is reached as orig the spelling does not change, and just the check
        // marks do.
        test::WriteText(P("list"), Respelled(scan.out, P("orig/"), reached, checkedOutsideCopy));
        const ToolRun run = RunWithBindMount(P("orig"), P("bind"), VZ_REMOVE_TOOL,
                                             {"--protect", P(c.protectedAs), P("list")});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.out.find("kept\t" + reached + "x\tit is in a protected folder\n"),
                  std::string::npos)
            << run.out;
        // Stricter than the line above: the files with content "two" must not go either, although
        // all their rows are checked.
        EXPECT_EQ(run.out.find("removed"), std::string::npos) << run.out;
        // Looked up outside the namespace, so this is the real file behind both paths.
        EXPECT_TRUE(Exists(P("orig/x")));
    }
}

}  // namespace
}  // namespace vz
