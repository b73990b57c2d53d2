/*
 * Tests folder access that refuses links on the way and keeps the folder it reached as an open
 * handle. OpenParentFolder gives back that handle, the last name of the path and an error; Stat,
 * OpenForReading, Unlink and the like then act on names within the held folder. Their results are
 * 0 or an errno value. Several tests change the tree after the handle was opened, to see which
 * folder is really touched.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/FolderHandle.h"
#include "support/TempTree.h"

namespace vz {
namespace {

// Linux answers ENOTDIR for a link opened as a folder, ELOOP for one opened as a file.
bool RefusedAsLink(int error) {
    return error == ENOTDIR || error == ELOOP;
}

class FolderHandleTest : public ::testing::Test {
protected:
    // The walk starts at "/", so the test's own folder is named without links too.
    std::string Real(const std::string& relative) const {
        char resolved[PATH_MAX];
        EXPECT_NE(::realpath(tree_.Root().c_str(), resolved), nullptr);
        // Only the root is resolved. The relative part is appended as it stands, so its links,
        // dots and doubled slashes reach the code under test.
        return std::string(resolved) + "/" + relative;
    }
    std::string ReadAll(const UniqueFd& file) {
        // A single read of at most 64 bytes is enough for the short texts used here; a failed read
        // gives an empty string.
        std::string text(64, '\0');
        const ssize_t n = ::read(file.Get(), text.data(), text.size());
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return text;
    }

    test::TempTree tree_;
};

TEST_F(FolderHandleTest, ReachesTheParentAndActsOnTheNameInIt) {
    tree_.Folder("a");
    tree_.Folder("a/\xff dir");
    tree_.File("a/\xff dir/file", "content");
    // The double slash must count as one separator, and the byte \xff, which is not valid UTF-8,
    // must pass through unchanged.
    const ParentFolder parent = OpenParentFolder(Real("a/\xff dir//file"));
    ASSERT_EQ(parent.error, 0);
    EXPECT_EQ(parent.name, "file");

    struct stat st;
    ASSERT_EQ(parent.folder.Stat("file", st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    UniqueFd file;
    ASSERT_EQ(parent.folder.OpenForReading("file", file), 0);
    EXPECT_EQ(ReadAll(file), "content");
    ASSERT_EQ(parent.folder.Unlink("file"), 0);
    EXPECT_FALSE(test::Exists(tree_.Path("a/\xff dir/file")));
}

TEST_F(FolderHandleTest, RefusesALinkAtAnyFolderOfThePath) {
    tree_.Folder("real");
    tree_.Folder("real/sub");
    tree_.File("real/sub/file", "x");
    tree_.Symlink(Real("real"), "top-link");
    tree_.Symlink("sub", "real/mid-link");
    // In the first path the link comes before the last folder, where O_NOFOLLOW on the whole path
    // would miss it; in the second the last folder is itself the link.
    for (const char* path : {"top-link/sub/file", "real/mid-link/file"}) {
        const ParentFolder parent = OpenParentFolder(Real(path));
        EXPECT_TRUE(RefusedAsLink(parent.error)) << path << ": " << parent.error;
        EXPECT_FALSE(parent.folder.IsOpen()) << path;
    }
    FolderHandle folder;
    EXPECT_TRUE(RefusedAsLink(OpenFolderNoFollow(Real("real/mid-link"), folder)));
    EXPECT_TRUE(test::Exists(tree_.Path("real/sub/file")));
}

TEST_F(FolderHandleTest, FinalLinkIsLookedAtButNeverOpened) {
    tree_.File("file", "x");
    tree_.Symlink("file", "link");
    const ParentFolder parent = OpenParentFolder(Real("link"));
    ASSERT_EQ(parent.error, 0);
    struct stat st;
    // Stat describes the link and not the file behind it, so a caller can see what the name is
    // before acting on it.
    ASSERT_EQ(parent.folder.Stat("link", st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    UniqueFd file;
    EXPECT_EQ(parent.folder.OpenForReading("link", file), ELOOP);
    FolderHandle folder;
    EXPECT_TRUE(RefusedAsLink(parent.folder.OpenFolder("link", folder)));
}

TEST_F(FolderHandleTest, RefusesPathsThatDoNotNameOneEntry) {
    tree_.Folder("a");
    tree_.Folder("b");
    tree_.File("b/file", "x");
    // The first four have no absolute folder plus a name. The last two are refused for their ".."
    // and "." parts, although both would lead to an existing file.
    for (const std::string& path : {std::string(), std::string("relative/file"), std::string("/"),
                                    std::string("///"), Real("a/../b/file"), Real("./b/file")}) {
        EXPECT_EQ(OpenParentFolder(path).error, EINVAL) << path;
    }
}

// The folder is held, so swapping it for a link afterwards cannot redirect the removal.
TEST_F(FolderHandleTest, HeldFolderIgnoresASwapForALink) {
    tree_.Folder("kept");
    tree_.Folder("other");
    tree_.File("kept/file", "mine");
    tree_.File("other/file", "someone else's");
    const ParentFolder parent = OpenParentFolder(Real("kept/file"));
    ASSERT_EQ(parent.error, 0);

    // The handle follows the folder itself, which is now called "moved", while the path "kept"
    // leads to "other".
    ASSERT_EQ(::rename(tree_.Path("kept").c_str(), tree_.Path("moved").c_str()), 0);
    tree_.Symlink("other", "kept");
    EXPECT_TRUE(RefusedAsLink(OpenParentFolder(Real("kept/file")).error));

    ASSERT_EQ(parent.folder.Unlink("file"), 0);
    EXPECT_FALSE(test::Exists(tree_.Path("moved/file")));
    EXPECT_EQ(test::ReadText(tree_.Path("other/file")), "someone else's");
}

TEST_F(FolderHandleTest, RenameAndCreateNeverReplaceAnEntry) {
    tree_.Folder("from");
    tree_.Folder("to");
    tree_.File("from/file", "moving");
    tree_.File("to/file", "staying");
    tree_.Symlink("nowhere", "to/dangling");
    FolderHandle from, to;
    ASSERT_EQ(OpenFolderNoFollow(Real("from"), from), 0);
    ASSERT_EQ(OpenFolderNoFollow(Real("to"), to), 0);

    // A plain rename would silently replace "to/file". Here the source also has to stay, as it is
    // renamed again below.
    EXPECT_EQ(from.RenameTo("file", to, "file"), EEXIST);
    EXPECT_EQ(test::ReadText(tree_.Path("to/file")), "staying");
    UniqueFd created;
    // Creating without O_EXCL would follow the dangling link and make "to/nowhere".
    EXPECT_EQ(to.CreateNewFile("dangling", 0600, created), EEXIST);
    EXPECT_FALSE(test::Exists(tree_.Path("to/nowhere")));

    ASSERT_EQ(from.RenameTo("file", to, "file.2"), 0);
    EXPECT_EQ(test::ReadText(tree_.Path("to/file.2")), "moving");
    EXPECT_FALSE(test::Exists(tree_.Path("from/file")));
}

TEST_F(FolderHandleTest, FifoOpensWithoutWaitingForAWriter) {
    tree_.Fifo("fifo");
    FolderHandle folder;
    ASSERT_EQ(OpenFolderNoFollow(Real(""), folder), 0);
    UniqueFd file;
    // A blocking open for reading would wait here for ever, as no writer comes. The open succeeds,
    // so it does not tell a FIFO from a regular file.
    EXPECT_EQ(folder.OpenForReading("fifo", file), 0);
}

}  // namespace
}  // namespace vz
