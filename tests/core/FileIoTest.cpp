/*
 * Checks that only regular files can be opened and read to their end, and that the program finds
 * its own path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ChecksumFixture.h"
#include "platform/FileIo.h"

namespace vz {
namespace {

using test::RandomBytes;

using FileIoTest = test::ScratchFolderTest;

TEST_F(FileIoTest, OpensRegularFilesOnly) {
    WriteFile("file", RandomBytes(5, 1));
    ASSERT_EQ(::symlink(Path("file").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ReadOnlyFile file;
    for (const char* name : {"link", "fifo", "missing"}) EXPECT_FALSE(file.Open(Path(name)));
    EXPECT_FALSE(file.Open(Folder()));
    EXPECT_FALSE(file.Open("/dev/null"));
    // The same object is used after five refused opens, so a failure must leave it ready for
    // another try.
    ASSERT_TRUE(file.Open(Path("file")));
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5);
    // A read at the end of the file gives 0, not an error.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(file.Changed());
}

TEST(ExecutablePath, NamesTheRunningProgram) {
    EXPECT_EQ(ExecutablePath(), std::filesystem::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace vz
