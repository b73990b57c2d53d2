/*
 * Builds small folder trees on disk, runs a scan over them and compares the related folders it
 * finds with expected text lines. Each row of the table carries a tree, the folders to scan, the
 * protected folders and a name filter; Make writes the tree, and FolderLines scans it and renders
 * the groups. One pipeline run fills both the file result and the folder census, and
 * FindFolderGroups then reads the two together, so the run has to come first. Every row is tried
 * with and without reading every file, and both ways must give the same lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "results/FolderGroups.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::TempTree;

// A file of a tree: its content, or "->TARGET" for a symbolic link, "=>PATH" for a hard link
// to a file made before it.
struct Entry {
    // The path is relative to the tree's root. Any content without one of the two prefixes is
    // written as it stands, and an empty one makes an empty file.
    std::string path, content;
};

struct FolderCase {
    const char* name;
    std::vector<Entry> tree;
    std::vector<std::string> folders;  // listed, in order; the tree's root when none
    std::vector<std::string> protect;
    std::string exclude;             // a name pattern
    // GROUP counts from 1 and a folder's path ends with a slash: "1 1 copy b/Trip/" is a checked
    // copy in the first group. An empty list means that no folder may be reported.
    std::vector<std::string> lines;  // "GROUP CHECKED RELATION PATH", paths from the root
};

void Make(const TempTree& tree, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        // Rows name only files and links, so the folders on the way are made here; those already
        // there are no error.
        std::filesystem::create_directories(std::filesystem::path(tree.Path(e.path)).parent_path());
        // Searching backwards from position 0 tests for a prefix only, so "->" further on is plain
        // text. The target is passed as written: "->/" links to "/".
        if (e.content.rfind("->", 0) == 0) {
            tree.Symlink(e.content.substr(2), e.path);
        } else if (e.content.rfind("=>", 0) == 0) {
            // For "=>a/T/1" the target is a/T/1, spelled from the root like the row's other paths.
            // Both names then lead to one file, not to two equal ones.
            tree.HardLink(e.content.substr(2), e.path);
        } else {
            tree.File(e.path, e.content);
        }
    }
}

// Scans the tree with the row's settings and flattens the groups to one line per member. The
// checked mark is only reported; nothing is removed.
std::vector<std::string> FolderLines(const TempTree& tree, const FolderCase& c, bool readAll) {
    ScanSettings settings;
    settings.ReadAll = readAll;
    settings.ExcludedNames = c.exclude;
    std::vector<std::string> folders;
    for (const std::string& f : c.folders) folders.push_back(tree.Path(f));
    // The order of the folders matters: with {"z", "a"} the folder in z is kept and its copy in a
    // is checked.
    if (folders.empty()) folders.push_back(tree.Root());
    std::vector<std::string> protect;
    for (const std::string& f : c.protect) protect.push_back(tree.Path(f));
    NoProgress observer;
    ScanResult result;
    // Protection is set before the run, because a file added under a protected folder comes in
    // unchecked only if the result already knows that folder.
    result.Protect(protect);
    FolderCensus census;
    CandidateLists lists;
    // The lists merely point at the census, so it has to outlive the run; the same object is read
    // again for the grouping.
    lists.census = &census;
    ScanPipeline(settings, observer, observer).Run(folders, lists, result);
    // The walked folders come from the very list the scan was given, so both work from the same
    // roots. KeepOrder is left at its default, on which the expected kept folders rest.
    const std::vector<FolderGroup> groups = FindFolderGroups(
        result, census, PrioritiesFromSaved(settings.KeepOrder), WalkedFolderPaths(folders));
    std::vector<std::string> lines;
    // The root and the slash after it are cut off: with a root of /t, /t/a/Trip/ becomes a/Trip/.
    // A path no longer than the root would make substr throw.
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const FolderMember& m : groups[g].members)
            lines.push_back(std::to_string(g + 1) + (m.checked ? " 1 " : " 0 ") +
                            RelationWord(m.relation) + " " + m.path.substr(tree.Root().size() + 1));
    return lines;
}

// Each case's a/ and b/ (and c/) hold a file of their own, so that only the folders named in
// the lines are related.
const std::vector<FolderCase> Cases = {
    {"NestedCopiesListTheTopmostOnly",
     {{"a/own", "A"},
      {"a/Trip/1", "one"},
      {"a/Trip/sub/2", "two"},
      {"b/own", "B"},
      {"b/Trip/1", "one"},
      {"b/Trip/sub/2", "two"}},
     {},
     {},
     "",
     {"1 0 kept a/Trip/", "1 1 copy b/Trip/"}},
    {"InsideEachOtherIsACopyByOtherNames",
     {{"a/own", "A"},
      {"a/X/p", "one"},
      {"a/X/q", "two"},
      {"b/own", "B"},
      {"b/Y/r", "one"},
      {"b/Y/deep/s", "two"}},
     {},
     {},
     "",
     {"1 0 kept a/X/", "1 1 inside b/Y/"}},
    {"AFolderInsideAnotherWhoseSubFolderIsInsideItIsChecked",
     {{"a/own", "A"},
      {"a/Lib/deep/one", "one"},
      {"a/Lib/two", "two"},
      {"a/Lib/three", "three"},
      {"b/own", "B"},
      {"b/Old/1.jpg", "one"},
      {"b/Old/2.jpg", "two"}},
     {},
     {},
     "",
     {"1 0 kept a/Lib/", "1 1 inside b/Old/"}},
    {"AFolderWithOneFileMoreIsNeverChecked",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/2", "two"},
      {"b/own", "B"},
      {"b/T/1", "one"},
      {"b/T/2", "two"},
      {"b/T/3", "three"}},
     {},
     {},
     "",
     {"1 0 kept b/T/", "1 1 inside a/T/"}},
    {"AFolderWithOneByteChangedIsNotListed",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/2", "two"},
      {"b/own", "B"},
      {"b/T/1", "one"},
      {"b/T/2", "twO"}},
     {},
     {},
     "",
     {}},
    {"AFolderHoldingTheKeptFolderIsNeverChecked",
     {{"a/z", "zed"},
      {"a/Trip/1", "one"},
      {"a/Trip/2", "two"},
      {"b/z", "zed"},
      {"b/more", "more"},
      {"b/Trip/1", "one"},
      {"b/Trip/2", "two"}},
     {},
     {},
     "",
     {"1 0 kept a/Trip/", "1 0 copy b/Trip/", "2 0 kept b/", "2 0 inside a/"}},
    {"EmptyFilesAreContentByName",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/e", ""},
      {"b/own", "B"},
      {"b/T/1", "one"},
      {"b/T/e", ""},
      {"c/own", "C"},
      {"c/T/1", "one"},
      {"c/T/f", ""}},
     {},
     {},
     "",
     {"1 0 kept a/T/", "1 1 copy b/T/"}},
    {"AFolderWithAFilteredFileIsNeitherCopyNorInside",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/2", "two"},
      {"b/own", "B"},
      {"b/T/1", "one"},
      {"b/T/2", "two"},
      {"b/T/x.tmp", "one"}},
     {},
     {},
     "*.tmp",
     {"1 0 kept b/T/", "1 1 inside a/T/"}},
    {"AFolderWithAHiddenFolderLeftOutIsNeither",
     {{"a/own", "A"}, {"a/T/1", "one"}, {"a/T/.git/x", "unseen"}, {"b/own", "B"}, {"b/T/1", "one"}},
     {},
     {},
     "",
     {"1 0 kept a/T/", "1 1 inside b/T/"}},
    {"AFolderWithASecondHardLinkIsNeither",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/2", "two"},
      {"b/own", "B"},
      {"b/T/1", "=>a/T/1"},
      {"b/T/2", "two"}},
     {},
     {},
     "",
     {}},
    {"AFolderWithASymbolicLinkIsNeither",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/2", "two"},
      {"b/own", "B"},
      {"b/T/1", "one"},
      {"b/T/2", "two"},
      {"b/T/link", "->/"}},
     {},
     {},
     "",
     {"1 0 kept b/T/", "1 1 inside a/T/"}},
    {"AProtectedFolderStaysAndAnotherIsNeverChecked",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"b/own", "B"},
      {"b/T/1", "one"},
      {"c/own", "C"},
      {"c/T/1", "one"}},
     {},
     {"b", "c/T"},
     "",
     {"1 0 kept b/T/", "1 1 copy a/T/", "1 0 copy c/T/"}},
    {"AFolderHoldingAProtectedFileIsNeverChecked",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/P/2", "two"},
      {"b/own", "B"},
      {"b/T/1", "one"},
      {"b/T/P/2", "two"}},
     {},
     {"b/T/P"},
     "",
     {"1 0 kept a/T/", "1 0 copy b/T/"}},
    {"AFolderHoldingAProtectedFolderOfEmptyFilesIsNeverChecked",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/P/e", ""},
      {"b/own", "B"},
      {"b/T/1", "one"},
      {"b/T/P/e", ""}},
     {},
     {"b/T/P"},
     "",
     {"1 0 kept a/T/", "1 0 copy b/T/"}},
    {"TheFirstListedOriginalsAreNeverChecked",
     {{"a/own", "A"},
      {"a/T/1", "one"},
      {"a/T/2", "two"},
      {"z/own", "Z"},
      {"z/T/1", "one"},
      {"z/T/2", "two"}},
     {"z", "a"},
     {},
     "",
     {"1 0 kept z/T/", "1 1 copy a/T/"}},
};

TEST(FolderGroups, SmallTrees) {
    for (const FolderCase& c : Cases)
        for (const bool readAll : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (readAll ? " reading every file" : ""));
            // Made inside the inner loop, so the second way of reading starts from the row's
            // entries alone.
            TempTree tree;
            Make(tree, c.tree);
            // The whole vector is compared, so an extra group or another order fails just as a
            // missing line does.
            EXPECT_EQ(FolderLines(tree, c, readAll), c.lines);
        }
}

}  // namespace
}  // namespace vz
