/*
 * Checks FileExists and FolderExists against one scratch tree holding a file, a folder, a link to
 * each, a dangling link and a FIFO.
 */
#include <gtest/gtest.h>

#include "platform/DirListing.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::TempTree;

TEST(PathExists, FilesAndFoldersAreToldApartThroughLinks) {
    TempTree dir;
    dir.File("file", "x");
    dir.Folder("folder");
    dir.Symlink(dir.Path("file"), "file-link");
    dir.Symlink(dir.Path("folder"), "folder-link");
    dir.Symlink(dir.Path("missing"), "dangling");
    dir.Fifo("fifo");
    // A link counts as what it leads to, so a dangling one is neither kind. The FIFO exists, yet
    // it is neither kind too.
    const struct {
        const char* name;
        bool file, folder;
    } cases[] = {
        {"file", true, false},        {"folder", false, true},    {"file-link", true, false},
        {"folder-link", false, true}, {"dangling", false, false}, {"fifo", false, false},
        {"missing", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(dir.Path(c.name)), c.file) << c.name;
        EXPECT_EQ(FolderExists(dir.Path(c.name)), c.folder) << c.name;
    }
}

}  // namespace
}  // namespace vz
