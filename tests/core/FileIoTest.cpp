#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ChecksumFixture.h"
#include "platform/FileIo.h"

namespace vz {
namespace {

using test::RandomBytes;

class FileIoTest : public test::ScratchFolderTest {
protected:
    void TearDown() override { SetUnlinkFunction(nullptr); }
    FileStamp StampOf(const std::string& path) {
        ReadOnlyFile file;
        EXPECT_TRUE(file.Open(path));
        return file.Stamp();
    }
    bool Exists(const std::string& name) { return test::Exists(Path(name)); }
};

TEST_F(FileIoTest, OpensRegularFilesOnly) {
    WriteFile("file", RandomBytes(5, 1));
    ASSERT_EQ(::symlink(Path("file").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ReadOnlyFile file;
    for (const char* name : {"link", "fifo", "missing"}) EXPECT_FALSE(file.Open(Path(name)));
    EXPECT_FALSE(file.Open(Folder()));
    EXPECT_FALSE(file.Open("/dev/null"));
    ASSERT_TRUE(file.Open(Path("file")));
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(file.Changed());
}

TEST_F(FileIoTest, DeletesOnlyTheUnchangedRecordedFile) {
    const std::string path = WriteFile("file", RandomBytes(5, 2));
    const FileStamp recorded = StampOf(path);

    std::ofstream(path, std::ios::app) << 'x';
    EXPECT_EQ(DeleteRecordedFile(path, recorded), DeleteResult::Changed);

    // Same size and content, but another file now stands under the name.
    std::filesystem::remove(path);
    WriteFile("file", RandomBytes(5, 2));
    EXPECT_EQ(DeleteRecordedFile(path, recorded), DeleteResult::Changed);

    const FileStamp now = StampOf(path);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(DeleteRecordedFile(path, now), DeleteResult::Changed);
    EXPECT_TRUE(Exists("file"));

    const FileStamp touched = StampOf(path);
    EXPECT_EQ(DeleteRecordedFile(path, touched), DeleteResult::Deleted);
    EXPECT_FALSE(Exists("file"));
    EXPECT_EQ(DeleteRecordedFile(path, touched), DeleteResult::Failed);
}

TEST_F(FileIoTest, LeavesFoldersLinksAndFifosAlone) {
    WriteFile("target", RandomBytes(5, 3));
    ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    const FileStamp target = StampOf(Path("target"));
    for (const char* name : {"link", "fifo", "folder"}) {
        EXPECT_EQ(DeleteRecordedFile(Path(name), target), DeleteResult::NotRegular) << name;
        EXPECT_TRUE(Exists(name)) << name;
    }
    EXPECT_TRUE(Exists("target"));
}

TEST_F(FileIoTest, FailedUnlinkIsReportedAndTheFileKept) {
    const std::string path = WriteFile("file", RandomBytes(5, 4));
    std::string asked;
    SetUnlinkFunction([&](const std::string& p) {
        asked = p;
        return -1;
    });
    EXPECT_EQ(DeleteRecordedFile(path, StampOf(path)), DeleteResult::Failed);
    EXPECT_EQ(asked, path);
    EXPECT_TRUE(Exists("file"));
}

TEST(ExecutablePath, NamesTheRunningProgram) {
    EXPECT_EQ(ExecutablePath(), std::filesystem::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace vz
