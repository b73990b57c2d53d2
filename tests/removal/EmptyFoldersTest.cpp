/*
 * Checks which folders PruneEmptyFolders takes away after a clean-up has removed files, and how
 * SharedFolder finds the folder where the climb must end. Each case in the table builds a fresh
 * tree, removes its files unless it is a dry run, and then compares both the returned list and the
 * disk with what the case expects. A separate test makes two dry runs with one FolderPruning,
 * because the second must take account of the first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "removal/EmptyFolders.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::Exists;
using test::TempTree;

// One clean-up and its expected outcome, with paths relative to the tree. The members with
// defaults can be left out, which means a real run with nothing protected or listed.
struct PruneCase {
    const char* name;
    std::vector<std::string> folders, files;  // made under the tree, folders first
    std::vector<std::string> removed;         // of the files: the clean-up took these
    std::vector<std::string> pruned;          // the folders that must go, innermost first
    std::vector<std::string> standing;        // the folders that must stay
    const char* protectedFolder = nullptr;
    bool dryRun = false;
    const char* listedFolder = nullptr;  // reached through the link "l" to it
};

// Every case shares "s": the deepest folder the group's copies share.
TEST(EmptyFoldersTest, OnlyFoldersLeftEmptyGoAndNeverTheSharedOneAProtectedOneOrAListedOne) {
    const std::vector<PruneCase> cases = {
        {"an emptied folder goes", {"s", "s/a"}, {"s/a/f"}, {"s/a/f"}, {"s/a"}, {"s"}},
        {"a folder holding another file stays",
         {"s", "s/a"},
         {"s/a/f", "s/a/g"},
         {"s/a/f"},
         {},
         {"s/a"}},
        {"a folder holding a hidden file stays",
         {"s", "s/a"},
         {"s/a/f", "s/a/.hidden"},
         {"s/a/f"},
         {},
         {"s/a"}},
        {"a folder holding an empty folder stays",
         {"s", "s/a", "s/a/empty"},
         {"s/a/f"},
         {"s/a/f"},
         {},
         {"s/a", "s/a/empty"}},
        {"parents are climbed while empty, never to the shared folder",
         {"s", "s/a", "s/a/b", "s/a/b/c"},
         {"s/a/b/c/f"},
         {"s/a/b/c/f"},
         {"s/a/b/c", "s/a/b", "s/a"},
         {"s"}},
        {"the climb stops at a parent holding a file",
         {"s", "s/a", "s/a/b"},
         {"s/a/b/f", "s/a/g"},
         {"s/a/b/f"},
         {"s/a/b"},
         {"s/a"}},
        {"two removed files empty one folder",
         {"s", "s/a"},
         {"s/a/f", "s/a/g"},
         {"s/a/f", "s/a/g"},
         {"s/a"},
         {"s"}},
        {"a protected folder and what is under it stay",
         {"s", "s/a", "s/a/b"},
         {"s/a/b/f"},
         {"s/a/b/f"},
         {},
         {"s/a", "s/a/b"},
         "s/a"},
        {"a listed folder stays",
         {"s", "s/a", "s/a/b"},
         {"s/a/b/f"},
         {"s/a/b/f"},
         {"s/a/b"},
         {"s", "s/a"},
         nullptr,
         false,
         "s/a"},
        {"a listed folder left empty stays, and so do those above it",
         {"s", "s/a", "s/a/b"},
         {"s/a/b/f"},
         {"s/a/b/f"},
         {},
         {"s/a", "s/a/b"},
         nullptr,
         false,
         "s/a/b"},
        {"a dry run removes nothing and names what would go",
         {"s", "s/a", "s/a/b"},
         {"s/a/b/f"},
         {"s/a/b/f"},
         {"s/a/b", "s/a"},
         {"s", "s/a", "s/a/b"},
         nullptr,
         true},
    };
    for (const PruneCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        for (const std::string& folder : c.folders) tree.Folder(folder);
        for (const std::string& file : c.files) tree.File(file, "x");
        FolderPruning pruning;
        pruning.dryRun = c.dryRun;
        if (c.protectedFolder != nullptr) {
            FolderIdentity guarded;
            ASSERT_EQ(IdentifyFolder(tree.Path(c.protectedFolder), guarded), 0);
            pruning.protectedFolders.push_back(guarded);
        }
        if (c.listedFolder != nullptr) {
            // The listed folder is named only through a link, so it is kept only if it is
            // recognised by where the link leads, not by the text of its path.
            ASSERT_EQ(symlink(tree.Path(c.listedFolder).c_str(), tree.Path("l").c_str()), 0);
            pruning.listedFolders = ListedAndAbove({tree.Path("l")});
        }
        std::vector<std::string> removed;
        for (const std::string& file : c.removed) {
            // The path is passed on in either kind of run, but a dry run leaves the file on disk,
            // so there the pruning has to count it as gone.
            removed.push_back(tree.Path(file));
            if (!c.dryRun) {
                ASSERT_EQ(unlink(tree.Path(file).c_str()), 0);
            }
        }
        std::vector<std::string> expected;
        for (const std::string& folder : c.pruned) expected.push_back(tree.Path(folder));
        // Order counts too: a parent is empty only once its child has gone, so the climb from
        // s/a/b/c must give s/a/b/c, s/a/b, s/a.
        EXPECT_EQ(PruneEmptyFolders(removed, tree.Path("s"), pruning), expected);
        // One comparison serves both kinds of run: the named folders must be gone after a real one
        // and still there after a dry one.
        for (const std::string& folder : c.pruned)
            EXPECT_EQ(Exists(tree.Path(folder)), c.dryRun) << folder;
        for (const std::string& folder : c.standing)
            EXPECT_TRUE(Exists(tree.Path(folder))) << folder;
        for (const std::string& file : c.files) {
            if (c.dryRun) {
                EXPECT_TRUE(Exists(tree.Path(file))) << file;
            }
        }
    }
}

// A dry run over several groups sees what the earlier ones would have removed.
TEST(EmptyFoldersTest, ADryRunCountsEarlierGroupsAsGone) {
    TempTree tree;
    tree.Folder("s");
    tree.Folder("s/a");
    tree.File("s/a/f", "x");
    tree.File("s/a/g", "y");
    FolderPruning pruning;
    pruning.dryRun = true;
    // Only f counts as gone here, and g still holds the folder.
    EXPECT_TRUE(PruneEmptyFolders({tree.Path("s/a/f")}, tree.Path("s"), pruning).empty());
    // On disk f is still in the folder, so looking there would keep s/a. The folder is named only
    // because both calls share one pruning object and f was counted as gone in the first.
    EXPECT_EQ(PruneEmptyFolders({tree.Path("s/a/g")}, tree.Path("s"), pruning),
              std::vector<std::string>{tree.Path("s/a")});
    EXPECT_TRUE(Exists(tree.Path("s/a/f")));
}

TEST(EmptyFoldersTest, TheSharedFolderIsTheDeepestEveryPathLiesUnder) {
    EXPECT_EQ(SharedFolder({"/t/a/b/f", "/t/a/c/g"}), "/t/a");
    EXPECT_EQ(SharedFolder({"/t/a/f", "/t/a/b/g"}), "/t/a");
    // The two paths share the text "/t/a", but ab and a are different folders, so whole names have
    // to be compared, not characters.
    EXPECT_EQ(SharedFolder({"/t/ab/f", "/t/a/g"}), "/t");
    // With no folder in common but the root, the answer is "/" and not an empty string.
    EXPECT_EQ(SharedFolder({"/t/f", "/u/g"}), "/");
}

}  // namespace
}  // namespace vz
