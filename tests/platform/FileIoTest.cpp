/*
 * Tests opening and reading regular files, the path of the running program, and the judgement of
 * who may write in a folder. WritersOf takes a stat record or an open descriptor, and its answer
 * is handed to OpenAt together with the folder and a name. The FIFOs here are real, so opening one
 * by mistake has visible effects.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/FileIo.h"
#include "support/ChecksumFixture.h"

namespace vz {
namespace {

using test::RandomBytes;

using FileIoTest = test::ScratchFolderTest;

TEST_F(FileIoTest, OpensRegularFilesOnly) {
    WriteFile("file", RandomBytes(5, 1));
    ASSERT_EQ(::symlink(Path("file").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ReadOnlyFile file;
    // One object is tried on each refused path first, so the later success also shows that a
    // failed Open leaves it usable.
    for (const char* name : {"link", "fifo", "missing"}) EXPECT_FALSE(file.Open(Path(name)));
    EXPECT_FALSE(file.Open(Folder()));
    EXPECT_FALSE(file.Open("/dev/null"));
    ASSERT_TRUE(file.Open(Path("file")));
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(file.Changed());
}

TEST(ExecutablePath, NamesTheRunningProgram) {
    EXPECT_EQ(ExecutablePath(), std::filesystem::canonical("/proc/self/exe").string());
}

TEST_F(FileIoTest, AFolderIsOwnedAloneOnlyWhenNobodyElseMayWriteInIt) {
    struct Case {
        mode_t mode;
        bool otherOwner;
        FolderWriters expected;
    };
    // 01777 still means Others: the sticky bit limits who may delete or rename entries, not who
    // may create them. With 0755 a foreign owner alone is enough.
    const Case cases[] = {
        {0755, false, FolderWriters::OwnerOnly}, {0700, false, FolderWriters::OwnerOnly},
        {0775, false, FolderWriters::Others},    {0757, false, FolderWriters::Others},
        {01777, false, FolderWriters::Others},   {0755, true, FolderWriters::Others},
    };
    for (const Case& c : cases) {
        struct stat folder {};
        folder.st_mode = S_IFDIR | c.mode;
        folder.st_uid = c.otherOwner ? ::geteuid() + 1 : ::geteuid();
        EXPECT_EQ(WritersOf(folder), c.expected) << std::oct << c.mode << " " << c.otherOwner;
    }
}

// A writer waiting for a reader of a FIFO is let go by any open for reading: the scan must
// not be that reader when a FIFO has taken a listed file's name in a folder others may change.
TEST_F(FileIoTest, AFifoInAFilesPlaceIsNeverOpened) {
    ASSERT_EQ(::chmod(Folder().c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::atomic<bool> writerLetGo{false};
    std::thread writer([&] {
        // Blocks until the FIFO has a reader, so the flag below stays false as long as nobody
        // opens it for reading.
        const int fd = ::open(Path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
        writerLetGo = true;
        if (fd >= 0) ::close(fd);
    });
    const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(WritersOf(folder), FolderWriters::Others);
    ReadOnlyFile file;
    EXPECT_EQ(file.OpenAt(folder, "fifo", WritersOf(folder)), NotRegularFile);
    // Gives a writer that was wrongly let go the time to set its flag; checked at once, the flag
    // could still be false.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(writerLetGo);
    const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_CLOEXEC);  // lets it go
    writer.join();
    ::close(reader);
    ::close(folder);
}

}  // namespace
}  // namespace vz
