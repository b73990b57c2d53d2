/*
 * Checks that a file is removed only while it is still the one whose stamp was recorded, and that
 * a refusal leaves it in place. Each test stamps a file, changes something about it or its path,
 * then acts with that stamp and compares the result. When the stamp is taken decides what is
 * tested: one from before a change must no longer match, one from after it lets the next check
 * start afresh.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "removal/FileRemoval.h"
#include "support/ChecksumFixture.h"
#include "support/RefusingOps.h"

namespace vz {
namespace {

using test::RandomBytes;

using test::RefusingOps;

class FileRemovalTest : public test::ScratchFolderTest {
protected:
    FileStamp StampOf(const std::string& path) {
        ReadOnlyFile file;
        EXPECT_TRUE(file.Open(path));
        return file.Stamp();
    }
    bool Exists(const std::string& name) { return test::Exists(Path(name)); }
    RemovalResult Remove(const std::string& path, const FileStamp& recorded) {
        return ReachedFile(path, &recorded, SystemRemoval()).Act(CopyAct::Remove);
    }
};

TEST_F(FileRemovalTest, RemovesOnlyTheUnchangedRecordedFile) {
    const std::string path = WriteFile("file", RandomBytes(5, 2));
    const FileStamp recorded = StampOf(path);

    // Grows the file from 5 to 6 bytes while its name stays the same.
    std::ofstream(path, std::ios::app) << 'x';
    EXPECT_EQ(Remove(path, recorded), RemovalResult::Changed);

    // Same size and content, but another file now stands under the name.
    std::filesystem::remove(path);
    WriteFile("file", RandomBytes(5, 2));
    EXPECT_EQ(Remove(path, recorded), RemovalResult::Changed);

    const FileStamp now = StampOf(path);
    // UTIME_OMIT leaves the access time alone. The modification time jumps to second 12345, so
    // size and bytes still agree with the stamp and the times alone differ.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Remove(path, now), RemovalResult::Changed);
    EXPECT_TRUE(Exists("file"));

    const FileStamp touched = StampOf(path);
    EXPECT_EQ(Remove(path, touched), RemovalResult::Removed);
    EXPECT_FALSE(Exists("file"));
    EXPECT_EQ(Remove(path, touched), RemovalResult::Gone);
}

TEST_F(FileRemovalTest, LeavesFoldersLinksAndFifosAlone) {
    WriteFile("target", RandomBytes(5, 3));
    ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    // The link is tried with the stamp of its own target: a check that followed the link would
    // find a match.
    const FileStamp target = StampOf(Path("target"));
    for (const char* name : {"link", "fifo", "folder"}) {
        EXPECT_EQ(Remove(Path(name), target), RemovalResult::NotRegular) << name;
        EXPECT_TRUE(Exists(name)) << name;
    }
    EXPECT_TRUE(Exists("target"));
}

TEST_F(FileRemovalTest, ARewriteWithTheOldMtimePutBackIsNoticed) {
    const std::string path = WriteFile("file", RandomBytes(64, 6));
    const FileStamp recorded = StampOf(path);
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ::usleep(20000);  // the ctime must be able to move on
    WriteFile("file", RandomBytes(64, 7));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // This call can set back the access and modification times, but it moves the ctime to the
    // present itself.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Remove(path, recorded), RemovalResult::Changed);
    EXPECT_TRUE(Exists("file"));
}

TEST_F(FileRemovalTest, ReadOnlyFilesAndPathsThroughLinksStay) {
    const std::string readOnly = WriteFile("read-only", RandomBytes(5, 8));
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // Stamped after the chmod, which moves the ctime, so that the missing write permission is the
    // only reason left to refuse.
    EXPECT_EQ(Remove(readOnly, StampOf(readOnly)), RemovalResult::ReadOnly);

    ASSERT_EQ(::mkdir(Path("real").c_str(), 0700), 0);
    const std::string inReal = WriteFile("real/file", RandomBytes(5, 9));
    ASSERT_EQ(::symlink(Path("real").c_str(), Path("alias").c_str()), 0);
    // The stamp belongs to the very file this path leads to, so the linked folder on the way is
    // what refuses it.
    EXPECT_EQ(Remove(Path("alias/file"), StampOf(inReal)), RemovalResult::Unreachable);
    EXPECT_TRUE(Exists("read-only"));
    EXPECT_TRUE(Exists("real/file"));
}

TEST_F(FileRemovalTest, ARefusedRemovalIsReportedAndTheFileKept) {
    const std::string kept = WriteFile("kept", RandomBytes(5, 4));
    const std::string gone = WriteFile("gone", RandomBytes(5, 5));
    RefusingOps ops(kept);
    const FileStamp keptStamp = StampOf(kept), goneStamp = StampOf(gone);
    EXPECT_EQ(ReachedFile(kept, &keptStamp, ops).Act(CopyAct::Remove), RemovalResult::Failed);
    EXPECT_EQ(ReachedFile(gone, &goneStamp, ops).Act(CopyAct::Remove), RemovalResult::Removed);
    // Both paths reached the operations, so the failure came from the refused call and not from an
    // earlier check.
    EXPECT_EQ(ops.asked, (std::vector<std::string>{kept, gone}));
    EXPECT_TRUE(Exists("kept"));
    EXPECT_FALSE(Exists("gone"));
}

}  // namespace
}  // namespace vz
