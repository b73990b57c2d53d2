// Replacing checked copies by hard links (on the build's own file system) and by clones (on a
// btrfs or XFS image mounted for the suite): every path stays with its content, the space
// goes, the metadata is the one promised, and a failure at any step leaves the checked file
// as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "removal/VerifiedLink.h"
#include "support/LoopMount.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::ReadText;

// Test bytes that differ from page to page, so a misplaced or repeated block shows up when the
// content is compared.
std::string Content(std::size_t size) {
    std::string text(size, '\0');
    // The step of 7 walks through all 26 letters, and `k / 4096` shifts each page by one more.
    // Byte 0 is 'a' and byte 1 is 'h'; byte 4096 gives (28672 + 1) % 26 = 21, 'v'. Page p
    // therefore starts 21 * p letters on, modulo 26, and the 16 pages of the default 64 KiB all
    // differ.
    for (std::size_t k = 0; k < size; ++k)
        text[k] = static_cast<char>('a' + (k * 7 + k / 4096) % 26);
    return text;
}

// Uses lstat, so a symbolic link put in a file's place would be seen as itself. A failed call is
// reported but doesn't stop the test: the caller then gets a zeroed struct.
struct stat StatOf(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The stamp is taken from the file as it is at this moment, which is what stands for the scan in
// these tests. A change made before the call is part of the record; one made after it makes the
// record stale.
FileStamp Recorded(const std::string& path) {
    ReadOnlyFile file;
    EXPECT_TRUE(file.Open(path));
    return file.Stamp();
}

// The mode is set by a separate chmod so that it is exact whatever the umask, and also when the
// file was there already with another mode.
void Write(const std::string& path, const std::string& text, mode_t mode) {
    test::WriteText(path, text);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
}

// Sets the access time 100 seconds before the modification time, with nanoseconds of 5 and 7, so
// that swapped times or times cut to whole seconds can be told apart. Call it after writing, since
// a write moves the modification time again.
void SetTimes(const std::string& path, std::time_t when) {
    const timespec times[2] = {{when - 100, 5}, {when, 7}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// An access ACL as the kernel stores it (version 2; entries of tag, permissions and id, in
// the order of tag, then id): the owner's bits, user `denied` without any, the group's
// and the mask's, the others'.
void DenyUser(const std::string& path, std::uint32_t denied) {
    // The id field of the entries that name no user or group; just the second entry below carries
    // a real id.
    const std::uint32_t none = 0xffffffffu;
    // Two 16-bit fields and one 32-bit field fill 8 bytes without padding, which is why the
    // entries can be appended as raw memory. The owner's 6, the mask's 4 and the others' 0 agree
    // with mode 0640, so setting this ACL on such a file leaves its mode bits alone and only the
    // ACL differs.
    const struct {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {
        {0x01, 6, none}, {0x02, 0, denied}, {0x04, 4, none}, {0x10, 4, none}, {0x20, 0, none}};
    // The 4-byte header holds the version, low byte first. With five entries of 8 bytes the whole
    // value is 4 + 40 = 44 bytes.
    std::string acl(4, '\0');
    acl[0] = 2;
    for (const auto& entry : entries) acl.append(reinterpret_cast<const char*>(&entry), 8);
    // A failed ASSERT leaves this helper only; the calling test is marked as failed but runs on.
    ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
        << path << ": " << std::strerror(errno);
}

// The same ACL as a folder's default, which a file made in it inherits.
void DenyUserByDefault(const std::string& folder, std::uint32_t denied) {
    // The ACL is set on a throwaway file and read back, so the bytes are built in one place,
    // DenyUser. The probe is deleted again because the tests compare the folder's list of names.
    const std::string probe = folder + "/acl-probe";
    test::WriteText(probe, "");
    DenyUser(probe, denied);
    std::string acl(256, '\0');
    // 256 bytes are ample for the 44 that DenyUser writes; the returned size, not the buffer's, is
    // what gets copied to the folder.
    const ssize_t size = ::getxattr(probe.c_str(), "system.posix_acl_access", acl.data(), 256);
    ASSERT_GT(size, 0);
    ::unlink(probe.c_str());
    // A default ACL acts on files created from now on. Files already in the folder keep the ACL
    // they have.
    ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(),
                         static_cast<std::size_t>(size), 0),
              0);
}

// With flags 0 the attribute is created or replaced, whichever applies.
void SetAttribute(const std::string& path, const char* name, const std::string& value) {
    ASSERT_EQ(::setxattr(path.c_str(), name, value.data(), value.size(), 0), 0)
        << path << " " << name << ": " << std::strerror(errno);
}

// Every extended attribute of `path`, as "name=value" in name order.
std::vector<std::string> AttributesOf(const std::string& path) {
    // The kernel fills this with names that each end in a NUL, one after the other. A list longer
    // than the buffer makes the call fail, which the expectation below reports.
    std::string names(4096, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    EXPECT_GE(size, 0) << path;
    std::vector<std::string> attributes;
    // `size > 0` has to come first: a failed call returns -1, which as a size_t would be a huge
    // limit. For the names "user.a" and "user.bc", `at` goes 0, 7, 15 and the loop ends.
    for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
        const std::string name = names.c_str() + at;
        std::string value(4096, '\0');
        const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // Cuts the buffer to the value's real length. An attribute that can't be read is listed
        // with an empty value instead of 4096 NULs.
        value.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        attributes.push_back(name + "=" + value);
        at += name.size() + 1;
    }
    // The file system may list names in any order; sorting lets two lists be compared directly.
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

// Giving a file to another user needs root, so the cases that call this are marked `needsRoot`.
void Chown(const std::string& path, uid_t owner, gid_t group) {
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path << ": " << std::strerror(errno);
}

// "root/a/keep" unchecked and "root/b/copy" checked, alike but for their times.
struct Pair {
    // Can be run again on the same root: the results of mkdir are ignored because the folders may
    // exist, and content, modes and times are all set anew. The loops over cases rely on this to
    // undo what the previous case did.
    explicit Pair(const std::string& root, std::size_t size = 64 * 1024)
        : keep(root + "/a/keep"), copy(root + "/b/copy"), folder(root + "/b"), text(Content(size)) {
        ::mkdir((root + "/a").c_str(), 0755);
        ::mkdir(folder.c_str(), 0755);
        Write(keep, text, 0640);
        Write(copy, text, 0640);
        // The times come last, after the writes that would move them. The two files get different
        // ones so that a test can tell whose metadata a path ended up with.
        SetTimes(keep, 1000000000);
        SetTimes(copy, 1100000000);
    }
    // Records both stamps at the time of the call, so arrange the files first unless the test
    // wants a stale stamp. The unchecked copy is at index 0 and the checked one at index 1, and
    // the tests read the results by the same index.
    std::vector<GroupMember> Group() const {
        return {{keep, false, Recorded(keep)}, {copy, true, Recorded(copy)}};
    }
    // Runs the act on a fresh Group() and returns the checked copy's result. `ops` is the system's
    // calls by default; the failure tests pass a FailingAt instead.
    ActResult Link(CopyAct kind, LinkOps& ops = SystemLinking()) const {
        ActRequest request;
        request.act = kind;
        return LinkCheckedCopies(Group(), request, ops).at(1);
    }
    // The checked file as it was: the same inode, bytes and mode, and nothing else in its folder.
    void ExpectCheckedUntouched(const struct stat& before, const std::string& what) const {
        // The modification time is left out of the comparison, since under Step::ChangeChecked the
        // test itself moves it.
        const struct stat now = StatOf(copy);
        EXPECT_EQ(now.st_ino, before.st_ino) << what;
        EXPECT_EQ(now.st_mode, before.st_mode) << what;
        EXPECT_EQ(ReadText(copy), text) << what;
        // A temporary link, clone or swapped-out file left behind would appear here as a second
        // name.
        EXPECT_EQ(test::NamesIn(folder), std::vector<std::string>{"copy"}) << what;
    }

    // The constructor's initializers run in this order of declaration.
    std::string keep, copy, folder, text;
};

// Lets FailingAt strike the calls on a temporary name alone, while those on "keep" and "copy" go
// through.
bool IsTemporary(const std::string& name) {
    return name.find(".vevizodav-") != std::string::npos;
}

// ChangeNew, ChmodNew and ChangeChecked make a change and let the call go on; the others make the
// call return an error.
enum class Step {
    Make,
    ChangeNew,
    ChmodNew,
    OpenNew,
    Metadata,
    Attributes,
    ChangeChecked,
    Exchange,
    UnlinkOld
};

// The system's calls, but for one step that fails or one change made at that moment by
// "someone else".
class FailingAt : public LinkOps {
public:
    // `checked` is the full path of the checked file, used for the ChangeChecked step alone.
    FailingAt(Step step, std::string checked) : step_(step), checked_(std::move(checked)) {}

    int MakeLink(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                 const std::string& forName, const std::string& path,
                 std::string& newName) override {
        // Returns before the real call, so nothing has been created when the caller sees the
        // error.
        if (step_ == Step::Make) return EIO;
        const int error = LinkOps::MakeLink(from, name, to, forName, path, newName);
        // The new name is a hard link here, so the write lands in the kept copy's own inode.
        if (error == 0 && step_ == Step::ChangeNew) Scribble(to, newName);
        // Likewise changes the kept copy's mode through the link. Linking on would then give the
        // checked path a file that all may read and write.
        if (error == 0 && step_ == Step::ChmodNew) {
            EXPECT_EQ(::fchmodat(to.Fd(), newName.c_str(), 0666, 0), 0);
        }
        return error;
    }
    int MakeReflink(int source, const FolderHandle& to, const std::string& forName,
                    const std::string& path, std::string& newName, UniqueFd& reflink) override {
        if (step_ == Step::Make) return EIO;
        const int error = LinkOps::MakeReflink(source, to, forName, path, newName, reflink);
        // Here the new file has an inode of its own: the write alters the clone and leaves the
        // kept copy's content alone.
        if (error == 0 && step_ == Step::ChangeNew) Scribble(to, newName);
        return error;
    }
    int OpenForReading(const FolderHandle& folder, const std::string& name, UniqueFd& fd) override {
        // Opening the kept or the checked file still works, so the failure comes when the new file
        // is read back.
        if (step_ == Step::OpenNew && IsTemporary(name)) return EIO;
        return LinkOps::OpenForReading(folder, name, fd);
    }
    int KeepMetadata(int fd, const struct stat& from, const std::string& path) override {
        // The error an unprivileged process gets when it may not give a file away. Nothing has
        // been applied to the new file by then.
        if (step_ == Step::Metadata) return EPERM;
        return LinkOps::KeepMetadata(fd, from, path);
    }
    int KeepAttributes(int from, int to, const std::string& path, std::string& failed) override {
        // Fills in the name of the attribute as well as the error, because the caller receives
        // both from this method.
        if (step_ == Step::Attributes) {
            failed = "user.vz";
            return EPERM;
        }
        return LinkOps::KeepAttributes(from, to, path, failed);
    }
    int Exchange(const FolderHandle& folder, const std::string& a, const std::string& b,
                 const std::string& path) override {
        if (step_ == Step::Exchange) return EIO;
        // The last moment before the two names are swapped: the checked file gets a new
        // modification time after all that the caller did before this call. The real exchange then
        // goes ahead, and the test still expects the original inode at the checked path.
        if (step_ == Step::ChangeChecked) SetTimes(checked_, 1200000000);
        return LinkOps::Exchange(folder, a, b, path);
    }
    int Unlink(const FolderHandle& folder, const std::string& name,
               const std::string& path) override {
        // Holds for each attempt on a temporary name, not just the first one.
        if (step_ == Step::UnlinkOld && IsTemporary(name)) return EIO;
        return LinkOps::Unlink(folder, name, path);
    }

private:
    // Overwrites one byte in place. '#' is not among the letters Content() makes, so the bytes
    // surely differ, while the size stays the same and can't give the change away.
    static void Scribble(const FolderHandle& folder, const std::string& name) {
        const int fd = ::openat(folder.Fd(), name.c_str(), O_WRONLY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, "#", 1, 100), 1);
        ::close(fd);
    }

    Step step_;
    std::string checked_;
};

struct FailureCase {
    const char* what;
    Step step;
};

// Each step of `kind` that can fail, and its effect: the checked file stays as it was.
void ExpectEveryFailureLeavesTheCheckedFile(const std::string& root, CopyAct kind,
                                            const std::vector<FailureCase>& cases) {
    // Each case builds its own Pair on the same root, which puts back content, modes and times
    // that the case before may have altered.
    for (const FailureCase& c : cases) {
        const Pair pair(root);
        const struct stat before = StatOf(pair.copy);
        FailingAt ops(c.step, pair.copy);
        const ActResult result = pair.Link(kind, ops);
        EXPECT_EQ(result.outcome, ActOutcome::Kept) << c.what;
        // A failure has to be explained, but the wording is left open, as it depends on the step.
        EXPECT_FALSE(result.reason.empty()) << c.what;
        pair.ExpectCheckedUntouched(before, c.what);
    }
}

// Finds out by trying: it clones a small file and looks at the result. If either file can't be
// opened, the ioctl fails on the bad descriptor and the answer is false.
bool FileSystemReflinks(const std::string& folder) {
    const std::string a = folder + "/clone-probe-a", b = folder + "/clone-probe-b";
    test::WriteText(a, "probe");
    const int from = ::open(a.c_str(), O_RDONLY), to = ::open(b.c_str(), O_WRONLY | O_CREAT, 0600);
    const bool clones = ::ioctl(to, FICLONE, from) == 0;
    ::close(from);
    ::close(to);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    return clones;
}

class HardLinkTest : public ::testing::Test {
protected:
    // A new fixture, and with it a new tree, is made for each test.
    test::TempTree tree;
};

TEST_F(HardLinkTest, TheCheckedPathBecomesALinkToTheKeptCopyAndFreesItsBlocks) {
    const Pair pair(tree.Root());
    // Both must be read before the act: afterwards the two paths lead to the same inode.
    const struct stat keep = StatOf(pair.keep), before = StatOf(pair.copy);
    const ActResult result = pair.Link(CopyAct::HardLink);
    ASSERT_EQ(result.outcome, ActOutcome::Done) << result.reason;
    // The size counted as freed is the checked file's length, 65536 bytes for the default Pair.
    EXPECT_EQ(result.freed, before.st_size);

    const struct stat now = StatOf(pair.copy);
    EXPECT_EQ(now.st_ino, keep.st_ino);  // one file: the checked one's blocks are gone
    // Exactly the two paths: a temporary name still linked to the inode would make it 3.
    EXPECT_EQ(now.st_nlink, 2u);
    // The kept copy's metadata, as the confirmation says.
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    // That is 1000000000, not the 1100000000 the checked file had.
    EXPECT_EQ(now.st_mtim.tv_sec, keep.st_mtim.tv_sec);
    EXPECT_EQ(ReadText(pair.copy), pair.text);
    EXPECT_EQ(ReadText(pair.keep), pair.text);
    EXPECT_EQ(test::NamesIn(pair.folder), std::vector<std::string>{"copy"});
}

TEST_F(HardLinkTest, EachRefusalSaysWhyAndLeavesTheCheckedFile) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*arrange)(const Pair&);
        bool afterScan;  // the change comes between the scan and the command
        const char* reason;
    };
    const Case cases[] = {
        {"already one file",
         [](const Pair& p) {
             ::unlink(p.copy.c_str());
             // The link is made before the stamps are recorded, so both members of the group carry
             // the same inode.
             EXPECT_EQ(::link(p.keep.c_str(), p.copy.c_str()), 0);
         },
         false, "already the same file as the unchecked copy: nothing to do"},
        {"read-only", [](const Pair& p) { ::chmod(p.copy.c_str(), 0444); }, false,
         "it is read-only"},
        {"kept copy changed", [](const Pair& p) { test::WriteText(p.keep, "other"); }, true,
         "the unchecked copy"},
    };
    // The checked path is deleted at the end of each round. Otherwise the next Pair would write
    // through a link into the kept copy, or meet a file with mode 0444.
    for (const Case& c : cases) {
        const Pair pair(tree.Root());
        if (!c.afterScan) c.arrange(pair);
        // Recorded between the two possible moments of the change: an earlier change is in the
        // stamps, a later one contradicts them.
        const std::vector<GroupMember> group = pair.Group();
        if (c.afterScan) c.arrange(pair);
        // Taken after the arrangement, because the first case puts another inode at the checked
        // path.
        const struct stat before = StatOf(pair.copy);
        const ActResult result = LinkCheckedCopies(group, {}, SystemLinking()).at(1);
        EXPECT_EQ(result.outcome, ActOutcome::Kept) << c.what;
        // The table gives just a fragment of some reasons, hence the search instead of an
        // equality.
        EXPECT_NE(result.reason.find(c.reason), std::string::npos)
            << c.what << ": " << result.reason;
        EXPECT_EQ(StatOf(pair.copy).st_ino, before.st_ino) << c.what;
        EXPECT_EQ(test::NamesIn(pair.folder), std::vector<std::string>{"copy"}) << c.what;
        ::unlink(pair.copy.c_str());
    }
}

// A hard link hands the checked path to the kept copy's inode: only where that grants no one
// anything new. `--any-owner` lifts the owner, group, permission and ACL checks, never the
// set-user-ID and set-group-ID ones.
TEST_F(HardLinkTest, AFileThatWouldChangeHandsIsKeptWithTheReason) {
    struct Case {
        const char* what;
        bool needsRoot;
        void (*arrange)(const Pair&);
        const char* reason;
        bool linkedForAnyOwner;
    };
    const Case cases[] = {
        {"another owner", true,
         [](const Pair& p) {
             // The group is 0 for both files, so the owner is the only difference and the reason
             // is certain to come from that check.
             Chown(p.keep, 12345, 0);
             Chown(p.copy, 23456, 0);
         },
         "owned by another user", true},
        {"another group", true,
         [](const Pair& p) {
             // Here the owner is the same and only the group differs.
             Chown(p.keep, 12345, 12345);
             Chown(p.copy, 12345, 23456);
         },
         "owned by another group", true},
        {"another mode", false, [](const Pair& p) { ::chmod(p.copy.c_str(), 0600); },
         "other permissions", true},
        {"a user denied by ACL", false, [](const Pair& p) { DenyUser(p.copy, 12345); },
         "another ACL", true},
        {"a root set-user-ID script and a user's copy", true,
         [](const Pair& p) {
             // Owner before mode: on Linux a chown clears the set-user-ID bit of an executable,
             // even for root. This pair also differs in owner, group and mode, yet the expected
             // reason is the set-user-ID one, so that check has to win over the others.
             Chown(p.keep, 12345, 12345);
             ::chmod(p.keep.c_str(), 0755);
             Chown(p.copy, 0, 0);
             ::chmod(p.copy.c_str(), 04755);
         },
         "set-user-ID", false},
        {"both set-group-ID", false,
         [](const Pair& p) {
             ::chmod(p.keep.c_str(), 02750);
             ::chmod(p.copy.c_str(), 02750);
         },
         "set-group-ID", false},
        {"a set-user-ID kept copy", false,
         [](const Pair& p) {
             ::chmod(p.keep.c_str(), 04750);
             ::chmod(p.copy.c_str(), 04750);
         },
         "set-user-ID", false},
    };
    for (const Case& c : cases) {
        // Without root these cases are passed over silently and the remaining ones still run.
        if (c.needsRoot && ::geteuid() != 0) continue;  // chown needs root
        for (const bool anyOwner : {false, true}) {
            // A new Pair for each setting, with both files deleted after it: a linked pair is one
            // inode, and a changed owner or ACL would survive a mere rewrite.
            const Pair pair(tree.Root());
            c.arrange(pair);
            const struct stat before = StatOf(pair.copy), keep = StatOf(pair.keep);
            ActRequest request;
            request.anyOwner = anyOwner;
            const ActResult result =
                LinkCheckedCopies(pair.Group(), request, SystemLinking()).at(1);
            const std::string what = std::string(c.what) + (anyOwner ? ", any owner" : "");
            // A link is expected only with `anyOwner` set and a case that it may lift; the other
            // combinations must leave the file in place.
            if (anyOwner && c.linkedForAnyOwner) {
                EXPECT_EQ(result.outcome, ActOutcome::Done) << what << ": " << result.reason;
                EXPECT_EQ(StatOf(pair.copy).st_ino, keep.st_ino) << what;
            } else {
                EXPECT_EQ(result.outcome, ActOutcome::Kept) << what;
                // The reason is compared whole here, so a refusal by a different check than the
                // intended one fails the test.
                EXPECT_EQ(result.reason, c.reason) << what;
                pair.ExpectCheckedUntouched(before, what);
            }
            ::unlink(pair.copy.c_str());
            ::unlink(pair.keep.c_str());
        }
    }
}

TEST_F(HardLinkTest, AGroupWithEveryCopyCheckedIsLeftWhole) {
    const Pair pair(tree.Root());
    std::vector<GroupMember> group = pair.Group();
    // Leaves the group without an unchecked copy that could be the target of a link.
    group[0].checked = true;
    const std::vector<ActResult> results = LinkCheckedCopies(group, {}, SystemLinking());
    for (const ActResult& result : results) {
        EXPECT_EQ(result.outcome, ActOutcome::Kept);
        EXPECT_NE(result.reason.find("every copy of its group is checked"), std::string::npos);
    }
}

TEST_F(HardLinkTest, ACloneOnAFileSystemThatCannotShareBlocksIsRefusedWithTheReason) {
    // The refusal can only be seen where cloning doesn't work, so the test is skipped elsewhere.
    if (FileSystemReflinks(tree.Root())) GTEST_SKIP() << "the build's file system can clone";
    const Pair pair(tree.Root());
    const struct stat before = StatOf(pair.copy);
    const ActResult result = pair.Link(CopyAct::Reflink);
    EXPECT_EQ(result.outcome, ActOutcome::Kept);
    EXPECT_EQ(result.reason, NoReflinksReason);
    pair.ExpectCheckedUntouched(before, "no clones");
}

TEST_F(HardLinkTest, AFailureAtAnyStepLeavesTheCheckedFileAsItWas) {
    // Metadata and Attributes are absent because a hard link shares the kept copy's inode and has
    // no owner, mode or attributes of its own to be given. For the same reason a chmod of the kept
    // copy matters here.
    ExpectEveryFailureLeavesTheCheckedFile(
        tree.Root(), CopyAct::HardLink,
        {{"link refused", Step::Make},
         {"kept copy written to after the link", Step::ChangeNew},
         {"kept copy opened to all after it was looked at", Step::ChmodNew},
         {"new link unreadable", Step::OpenNew},
         {"checked file touched before the swap", Step::ChangeChecked},
         {"swap refused", Step::Exchange},
         {"old file cannot be deleted", Step::UnlinkOld}});
}

TEST_F(HardLinkTest, ADryRunComparesAndChangesNothing) {
    const Pair pair(tree.Root());
    const struct stat before = StatOf(pair.copy);
    ActRequest request;
    request.dryRun = true;
    const ActResult result = LinkCheckedCopies(pair.Group(), request, SystemLinking()).at(1);
    // WouldDo shows that the checks were passed; the untouched file shows that nothing followed
    // from it.
    EXPECT_EQ(result.outcome, ActOutcome::WouldDo) << result.reason;
    pair.ExpectCheckedUntouched(before, "dry run");
}

class ReflinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here also keeps the test's body from running, but TearDown still runs.
        if (!Mount().Mounted()) GTEST_SKIP() << Mount().Why();
        // The mounted image is shared by the suite, so the counter gives each test a folder of its
        // own on it.
        root_ = Mount().Point() + "/t" + std::to_string(counter_++);
        ASSERT_EQ(::mkdir(root_.c_str(), 0755), 0);
    }
    void TearDown() override {
        // `root_` is still empty when SetUp skipped, and there is nothing to delete then.
        if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
    }

    // Syncs first, so that delayed allocations and pending frees are in the file system's count.
    // The result is signed because callers subtract two of them and the difference may be
    // negative.
    static std::int64_t FreeBytes() {
        ::sync();
        struct statvfs vfs = {};
        EXPECT_EQ(::statvfs(Mount().Point().c_str(), &vfs), 0);
        return static_cast<std::int64_t>(vfs.f_bfree) * static_cast<std::int64_t>(vfs.f_frsize);
    }

    static test::LoopMount& Mount() { return test::SharedLoopMount(); }

    static int counter_;
    std::string root_;
};

int ReflinkTest::counter_ = 0;

TEST_F(ReflinkTest, TheCheckedPathBecomesACloneWithItsOwnOwnerModeAndTimes) {
    // Large enough for the data to outweigh the file system's own bookkeeping: the last check asks
    // for 3/4 of it, 6 MiB, to come back.
    constexpr std::size_t Size = 8 * 1024 * 1024;
    const Pair pair(root_, Size);
    ASSERT_EQ(::chown(pair.copy.c_str(), 1234, 5678), 0);
    // Differs from the kept copy's 0640 and gives others more than the group, so neither the kept
    // copy's mode nor a usual default would pass for it.
    ASSERT_EQ(::chmod(pair.copy.c_str(), 0604), 0);
    SetTimes(pair.copy, 1100000000);
    const struct stat before = StatOf(pair.copy), keep = StatOf(pair.keep);
    // The baseline counts both files as fully written, so the later difference is due to the act.
    const std::int64_t freeBefore = FreeBytes();

    const ActResult result = pair.Link(CopyAct::Reflink);
    ASSERT_EQ(result.outcome, ActOutcome::Done) << Mount().Type() << ": " << result.reason;

    // Read before the content is, since reading the file may move the access time checked below.
    const struct stat now = StatOf(pair.copy);
    EXPECT_NE(now.st_ino, before.st_ino);
    EXPECT_NE(now.st_ino, keep.st_ino);  // its own file: a change to it is its own
    EXPECT_EQ(now.st_uid, 1234u);
    EXPECT_EQ(now.st_gid, 5678u);
    EXPECT_EQ(now.st_mode & 07777, 0604u);
    EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The 7 nanoseconds from SetTimes: a copy of the times in whole seconds would give 0.
    EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(now.st_atim.tv_sec, before.st_atim.tv_sec);
    EXPECT_EQ(ReadText(pair.copy), pair.text);
    EXPECT_EQ(ReadText(pair.keep), pair.text);
    EXPECT_EQ(test::NamesIn(pair.folder), std::vector<std::string>{"copy"});
    // Most of the checked file's blocks are free again (the file system keeps some metadata).
    EXPECT_GT(FreeBytes() - freeBefore, static_cast<std::int64_t>(Size) * 3 / 4) << Mount().Type();
}

// The clone takes the replaced file's ACL and attributes, not the kept copy's, nor the ACL a
// new file inherits from its folder: a user the ACL denied stays denied.
TEST_F(ReflinkTest, TheCloneKeepsTheReplacedFilesAclAndExtendedAttributes) {
    const Pair pair(root_);
    DenyUser(pair.copy, 12345);
    SetAttribute(pair.copy, "user.vz.note", "the replaced file's");
    SetAttribute(pair.keep, "user.vz.other", "the kept copy's");
    // Set after both files exist, so it reaches only what is created in the folder later, such as
    // the clone. An inherited ACL would name user 23456 instead of 12345.
    DenyUserByDefault(pair.folder, 23456);
    const std::vector<std::string> before = AttributesOf(pair.copy);
    // The access ACL and "user.vz.note". This makes sure that the comparison after the act isn't
    // between two empty lists.
    ASSERT_EQ(before.size(), 2u);

    const ActResult result = pair.Link(CopyAct::Reflink);
    ASSERT_EQ(result.outcome, ActOutcome::Done) << Mount().Type() << ": " << result.reason;
    EXPECT_EQ(AttributesOf(pair.copy), before);
    EXPECT_EQ(StatOf(pair.copy).st_mode & 07777, 0640u);
    // Still its own "user.vz.other" and nothing else: the replaced file's attributes must not end
    // up on the kept copy.
    EXPECT_EQ(AttributesOf(pair.keep).size(), 1u);
}

TEST_F(ReflinkTest, AFailureAtAnyStepLeavesTheCheckedFileAsItWas) {
    // ChmodNew is absent because FailingAt acts on it in MakeLink alone; in a clone run it would
    // change nothing and the act would succeed.
    ExpectEveryFailureLeavesTheCheckedFile(
        root_, CopyAct::Reflink,
        {{"clone refused", Step::Make},
         {"clone written to before the comparison", Step::ChangeNew},
         {"clone unreadable", Step::OpenNew},
         {"owner cannot be given", Step::Metadata},
         {"an attribute cannot be given", Step::Attributes},
         {"checked file touched before the swap", Step::ChangeChecked},
         {"swap refused", Step::Exchange},
         {"old file cannot be deleted", Step::UnlinkOld}});
}

TEST_F(ReflinkTest, AKeptCopyOnAnotherFileSystemIsRefusedForBothKinds) {
    test::TempTree tree;  // on the build's file system
    // The kept copy comes from this Pair on the mounted image; its own "copy" isn't part of the
    // group.
    const Pair pair(root_);
    ::mkdir(tree.Path("b").c_str(), 0755);
    // The mode differs from the kept copy's 0640, yet the reason expected below is the file
    // system, so that check has to come before the one on permissions.
    Write(tree.Path("b/copy"), pair.text, 0644);
    const std::vector<GroupMember> group{
        {pair.keep, false, Recorded(pair.keep)},
        {tree.Path("b/copy"), true, Recorded(tree.Path("b/copy"))}};
    // One group serves both rounds, since a refusal leaves the files and their stamps as they
    // were.
    for (const CopyAct kind : {CopyAct::HardLink, CopyAct::Reflink}) {
        ActRequest request;
        request.act = kind;
        const ActResult result = LinkCheckedCopies(group, request, SystemLinking()).at(1);
        EXPECT_EQ(result.outcome, ActOutcome::Kept);
        EXPECT_EQ(result.reason, "it and the unchecked copy are on different file systems");
        EXPECT_EQ(test::NamesIn(tree.Path("b")), std::vector<std::string>{"copy"});
    }
}

}  // namespace
}  // namespace vz
