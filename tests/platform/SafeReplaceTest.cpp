/*
 * Tests replacing a file's contents by way of a temporary file and a rename, and reading a regular
 * file whole. The replacing tests look at the text, the mode and the number of entries left in the
 * folder, since a forgotten temporary file would show up there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "platform/SafeReplace.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

// The {} is a default-made iterator, which marks the end. Only direct entries are counted, and "."
// and ".." are not among them.
std::size_t EntryCount(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(ReplaceFileContents, WritesNewFilesAndKeepsTheModeOfReplacedOnes) {
    TempTree dir;
    const std::string made = dir.Path("made.txt");
    ASSERT_TRUE(ReplaceFileContents(made, "first"));
    EXPECT_EQ(ReadText(made), "first");

    // The rename brings in a new file, so this mode survives only if it is carried over from the
    // old one.
    ASSERT_EQ(chmod(made.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileContents(made, "second"));
    EXPECT_EQ(ReadText(made), "second");
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(dir.Root()), 1u);  // no temporary file left behind
}

TEST(ReplaceFileContents, ALinkAtThePathIsReplacedAndItsTargetKept) {
    TempTree dir;
    WriteText(dir.Path("target"), "target");
    dir.Symlink(dir.Path("target"), "link");
    // A rename acts on the link itself and does not follow it, so the new text takes the link's
    // place and the target is not touched.
    ASSERT_TRUE(ReplaceFileContents(dir.Path("link"), "new"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path("link")));
    EXPECT_EQ(ReadText(dir.Path("link")), "new");
    EXPECT_EQ(ReadText(dir.Path("target")), "target");
}

TEST(ReplaceFileContents, AFailureSaysWhyAndLeavesNothingBehind) {
    TempTree dir;
    dir.Folder("folder");
    std::string error;
    EXPECT_FALSE(ReplaceFileContents(dir.Path("missing/file"), "x", &error));
    EXPECT_NE(error.find("temporary"), std::string::npos) << error;
    // Cleared so that the next check cannot match text from the first failure.
    error.clear();
    EXPECT_FALSE(ReplaceFileContents(dir.Path("folder"), "x", &error));  // rename onto a folder
    EXPECT_NE(error.find("rename"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("folder")));
    // The one entry is "folder" itself. The failure came at the rename, when the temporary file
    // already existed, so it must have been removed again.
    EXPECT_EQ(EntryCount(dir.Root()), 1u);
}

TEST(ReadWholeFile, ReadsRegularFilesOnly) {
    TempTree dir;
    const std::string big(200000, 'b');  // more than one read's worth
    WriteText(dir.Path("file"), big);
    dir.Fifo("fifo");  // must not block
    dir.Folder("folder");
    // A missing file has its own result, apart from something that is there but is not a regular
    // file.
    const struct {
        const char* name;
        WholeFileRead want;
    } cases[] = {{"file", WholeFileRead::Ok},
                 {"missing", WholeFileRead::Missing},
                 {"fifo", WholeFileRead::Failed},
                 {"folder", WholeFileRead::Failed}};
    for (const auto& c : cases) {
        std::string content;
        struct stat st {};
        EXPECT_EQ(ReadWholeFile(dir.Path(c.name), content, st), c.want) << c.name;
        if (c.want == WholeFileRead::Ok) {
            EXPECT_EQ(content, big);
            EXPECT_EQ(st.st_size, static_cast<off_t>(big.size()));
        }
    }
}

}  // namespace
}  // namespace vz
