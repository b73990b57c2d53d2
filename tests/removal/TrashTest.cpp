/*
 * Moves real files into trash folders inside a temporary tree and checks what lands in files/ and
 * info/, what is left after a failure, and which trash a file goes to. The fixture points
 * XDG_DATA_HOME into the tree before a test runs, so the home trash is found there, and puts the
 * variable back afterwards. Most moves go through MoveFile; the tests for the top of a mount open
 * a trash at a chosen folder instead. Some tests hand the result to trash-cli, and these are
 * skipped where it is not installed.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "removal/Trash.h"
#include "removal/TrashInfo.h"
#include "support/PercentDecode.h"
#include "support/TempTree.h"

namespace vz {
namespace {

// Resolves every link in the path, so that names built on the result can be compared as text with
// the paths the trash reports.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    EXPECT_NE(::realpath(path.c_str(), resolved), nullptr) << path;
    return resolved;
}

// Uses lstat, so a link is judged itself and not its target. The mask 07777 keeps the sticky and
// set-id bits along with the permissions.
mode_t PermissionsOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The value of one "Key=" line of a .trashinfo file.
std::optional<std::string> InfoValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // For the key "Path" the first 5 characters must be "Path=" and the value starts at index
        // 5. A line shorter than that simply does not match.
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    }
    // A missing key is told apart from a key with an empty value.
    return std::nullopt;
}

// Every test gets a home trash of its own, under the test's folder.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before the setenv below, which may invalidate the pointer getenv
        // returned. When the variable is not set, oldDataHome_ stays empty and TearDown unsets it
        // again.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
        root_ = RealPath(tree_.Root());
        ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        tree_.Folder("scan");
    }
    void TearDown() override {
        if (oldDataHome_) {
            ::setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    std::string Full(const std::string& relative) const { return root_ + "/" + relative; }
    std::string Trash(const std::string& relative) const { return Full("data/Trash/" + relative); }
    std::string InfoOf(const std::string& entry) const {
        return test::ReadText(Trash("info/" + entry + ".trashinfo"));
    }
    // Goes the way a caller does: the parent folder is opened first, then the file is moved by
    // that handle and its name, with the full path given for the record. Every call starts with a
    // new TrashFolder, so none is carried over from one move to the next.
    TrashResult MoveFile(const std::string& relative) const {
        const ParentFolder parent = OpenParentFolder(Full(relative));
        // EXPECT and not ASSERT, because an ASSERT can only stand in a function returning void.
        EXPECT_EQ(parent.error, 0) << relative;
        TrashFolder trash;
        return MoveToTrash(parent.folder, parent.name, Full(relative), trash);
    }

    test::TempTree tree_;
    std::string root_;

private:
    std::optional<std::string> oldDataHome_;
};

TEST_F(TrashTest, MovesTheFileIntoTheHomeTrashWithItsInformation) {
    tree_.File("scan/photo.jpg", "abc");
    // The deletion date must fall between the two clock readings around the move.
    const std::time_t before = std::time(nullptr);
    const TrashResult result = MoveFile("scan/photo.jpg");
    const std::time_t after = std::time(nullptr);

    ASSERT_EQ(result.error, 0) << result.failedStep << ": " << result.error;
    EXPECT_EQ(result.trashFolder, Full("data/Trash"));
    EXPECT_EQ(result.entryName, "photo.jpg");
    EXPECT_FALSE(test::Exists(Full("scan/photo.jpg")));
    EXPECT_EQ(test::ReadText(Trash("files/photo.jpg")), "abc");
    // The empty name stands for the Trash folder itself, so all three folders are checked.
    for (const char* folder : {"", "files", "info"}) EXPECT_EQ(PermissionsOf(Trash(folder)), 0700u);

    const std::string info = InfoOf("photo.jpg");
    EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
    EXPECT_EQ(InfoValue(info, "Path"), Full("scan/photo.jpg"));
    std::tm date{};
    const std::string deleted = InfoValue(info, "DeletionDate").value_or("");
    ASSERT_NE(::strptime(deleted.c_str(), "%Y-%m-%dT%H:%M:%S", &date), nullptr) << deleted;
    // The date text names no zone and no summer time; -1 makes mktime work out which of the two
    // applied.
    date.tm_isdst = -1;
    // The text holds whole seconds, so a second of slack is allowed at either end.
    EXPECT_GE(std::mktime(&date), before - 1);
    EXPECT_LE(std::mktime(&date), after + 1);
}

// Tells whether an entry is stem, dot, eight lower-case hex digits and extension. For
// IMG_0001.3f9a07c2.JPG that is 8 + 9 + 4 = 21 characters. The size is compared first, which keeps
// the positions used after it within the string.
bool IsTaggedName(const std::string& entry, const std::string& stem, const std::string& extension) {
    if (entry.size() != stem.size() + 9 + extension.size()) return false;
    if (entry.compare(0, stem.size() + 1, stem + ".") != 0) return false;
    if (entry.compare(entry.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const std::string tag = entry.substr(stem.size() + 1, 8);
    return tag.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A name is held by an entry, by a stray file without information, or by information without
// a file; each time the file gets a tagged name and what held the name stays as it was.
TEST_F(TrashTest, ATakenNameGetsATaggedEntry) {
    const struct {
        const char *held, *name, *stem, *extension;
    } cases[] = {
        {"entry", "IMG_0001.JPG", "IMG_0001", ".JPG"},
        {"file", "x", "x", ""},
        {"info", "index.html", "index", ".html"},
    };
    tree_.Folder("scan/first");
    for (const char* folder : {"data", "data/Trash", "data/Trash/files", "data/Trash/info"})
        tree_.Folder(folder);
    for (const auto& c : cases) {
        const std::string held = c.held, name = c.name;
        const std::string fileOf = "files/" + name, infoOf = "info/" + name + ".trashinfo";
        std::string stray;  // the half that holds the name alone
        if (held == "entry") {
            // The first file comes from a folder of its own, so that both files can have the same
            // name and still different recorded paths.
            tree_.File("scan/first/" + name, "first");
            ASSERT_EQ(MoveFile("scan/first/" + name).entryName, name);
        } else {
            // Just one half is written, so the name is taken in files/ or in info/ but not in
            // both.
            stray = held == "file" ? fileOf : infoOf;
            test::WriteText(Trash(stray), "stray");
        }
        tree_.File("scan/" + name, "second");
        const TrashResult result = MoveFile("scan/" + name);

        ASSERT_EQ(result.error, 0) << held << ": " << result.failedStep;
        EXPECT_TRUE(IsTaggedName(result.entryName, c.stem, c.extension)) << result.entryName;
        EXPECT_EQ(test::ReadText(Trash("files/" + result.entryName)), "second") << held;
        EXPECT_EQ(InfoValue(InfoOf(result.entryName), "Path"), Full("scan/" + name));
        if (stray.empty()) {
            EXPECT_EQ(test::ReadText(Trash(fileOf)), "first");
            EXPECT_EQ(InfoValue(InfoOf(name), "Path"), Full("scan/first/" + name));
        } else {
            EXPECT_EQ(test::ReadText(Trash(stray)), "stray") << held;
            // The other half must still be absent: the move may neither complete the stray nor
            // leave a claim beside it.
            EXPECT_FALSE(test::Exists(Trash(stray == fileOf ? infoOf : fileOf))) << held;
        }
    }
}

// Many files of one name (a web site's index.html, a camera's IMG_0001.JPG): every one is
// trashed, each with its own entry recording where it was.
class OneNameTrashTest : public TrashTest {
protected:
    static constexpr int Count = 1100;
    // Each file is called "a" in a numbered folder, as in scan/7/a, so all of them ask for the
    // same entry name.
    static std::string FileNumber(int i) { return "scan/" + std::to_string(i) + "/a"; }

    // Trashes the files one after another and checks each entry at once, while the file it came
    // from is known. A failed ASSERT ends this helper only; the test that called it goes on.
    void TrashThemAll() {
        std::set<std::string> entries;
        for (int i = 0; i < Count; ++i) {
            tree_.Folder("scan/" + std::to_string(i));
            tree_.File(FileNumber(i), std::to_string(i));
            const TrashResult result = MoveFile(FileNumber(i));
            ASSERT_EQ(result.error, 0) << i << ": " << result.failedStep;
            ASSERT_FALSE(test::Exists(Full(FileNumber(i))));
            ASSERT_EQ(test::ReadText(Trash("files/" + result.entryName)), std::to_string(i));
            ASSERT_EQ(InfoValue(InfoOf(result.entryName), "Path"), Full(FileNumber(i)));
            entries.insert(result.entryName);
        }
        // The set drops duplicates, so its size reaches Count only when no two files were given
        // the same entry name.
        EXPECT_EQ(entries.size(), std::size_t{Count});
    }
};

TEST_F(OneNameTrashTest, AllAreTrashedUnderNamesOfTheirOwn) {
    TrashThemAll();
}

TEST_F(TrashTest, RawNameBytesSurviveTheTrip) {
    // The byte e9 followed by a space is not valid UTF-8, so the name survives only if it is
    // handled as bytes.
    const std::string name = "caf\xe9 50% off";
    tree_.File("scan/" + name, "bytes");
    const TrashResult result = MoveFile("scan/" + name);

    ASSERT_EQ(result.error, 0) << result.failedStep;
    EXPECT_EQ(result.entryName, name);
    EXPECT_EQ(test::ReadText(Trash("files/" + name)), "bytes");
    const std::string path = InfoValue(InfoOf(name), "Path").value_or("");
    // Searched for and not compared whole, since the folder in front is escaped too and its name
    // differs from run to run.
    EXPECT_NE(path.find("/scan/caf%E9%2050%25%20off"), std::string::npos) << path;
    EXPECT_EQ(test::PercentDecode(path), Full("scan/" + name));
}

TEST_F(TrashTest, FailedMoveLeavesTheFileAndNoInformation) {
    tree_.Folder("data");
    tree_.File("data/keep", "x");
    // A folder cannot go into a trash inside itself: the rename fails after the claim.
    const TrashResult intoItself = MoveFile("data");
    EXPECT_NE(intoItself.error, 0);
    EXPECT_EQ(intoItself.failedStep, "move into the trash");
    EXPECT_TRUE(test::Exists(Full("data/keep")));
    // The information file claimed the name before the rename, so the failed move has to take it
    // away again.
    EXPECT_FALSE(test::Exists(Trash("info/data.trashinfo")));

    // The folder scan exists, so opening the parent works and the error comes from the file
    // itself.
    const TrashResult missing = MoveFile("scan/missing");
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.failedStep, "look at the file");
}

TEST_F(TrashTest, TopOfTheMountHoldsItsFolderAndIsWhereTheDeviceChanges) {
    const ParentFolder parent = OpenParentFolder(Full("scan"));
    ASSERT_EQ(parent.error, 0);
    FolderHandle scan, top;
    ASSERT_EQ(parent.folder.OpenFolder("scan", scan), 0);
    std::string topPath;
    ASSERT_EQ(FindTopDir(scan, Full("scan"), top, topPath), 0);

    struct stat here, atTop, viaHandle;
    ASSERT_EQ(::stat(Full("scan").c_str(), &here), 0);
    ASSERT_EQ(::stat(topPath.c_str(), &atTop), 0);
    ASSERT_EQ(top.StatSelf(viaHandle), 0);
    // The handle and the path are returned separately; equal inodes show that they mean the same
    // folder.
    EXPECT_EQ(atTop.st_ino, viaHandle.st_ino);
    EXPECT_EQ(atTop.st_dev, here.st_dev);
    EXPECT_EQ(Full("scan").rfind(topPath, 0), 0u) << topPath;
    // The parent of "/" is "/" itself, so there is no other device to compare with above it.
    if (topPath != "/") {
        struct stat above;
        ASSERT_EQ(::stat((topPath + "/..").c_str(), &above), 0);
        EXPECT_NE(above.st_dev, here.st_dev) << topPath;
    }
}

// A bind mount shows the home trash's file system through another mount, and no rename
// crosses mounts: the file goes to the trash at the top of its own mount.
TEST_F(TrashTest, AFileSeenThroughABindMountGoesToTheTrashOfItsOwnMount) {
    tree_.File("scan/photo.jpg", "abc");
    tree_.Folder("bound");
    // An exit code of its own tells a machine that allows no mount from a move that went wrong,
    // which exits with 1.
    constexpr int Skipped = 77;
    // The mount namespace is changed in a child, because unshare would otherwise move the test
    // process itself into it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A private mount namespace keeps the bind mount away from the rest of the machine.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(Full("scan").c_str(), Full("bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(Skipped);
        const TrashResult result = MoveFile("bound/photo.jpg");
        const std::string trash = Full("bound/.Trash-" + std::to_string(::getuid()));
        // The child reports through its exit code alone, as failures recorded in its copy of the
        // test state never reach the parent. It leaves by _exit, so the fixture's clean-up does
        // not run twice on the same tree.
        const bool ok = result.error == 0 && result.trashFolder == trash &&
                        test::ReadText(trash + "/files/photo.jpg") == "abc" &&
                        !test::Exists(Full("scan/photo.jpg"));
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == Skipped) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not moved into the bind mount's own trash";
}

// The test's folder stands in for the top of a mount.
class TopDirTrashTest : public TrashTest {
protected:
    // Opens the trash for the given user as if root_ were the top of a mount, and checks the error
    // code. The result is returned even after a failure, so a test can see that its folders stayed
    // closed.
    TrashFolder OpenAtRoot(uid_t uid, int expectedError = 0) {
        FolderHandle top;
        EXPECT_EQ(OpenFolderNoFollow(root_, top), 0);
        TrashFolder trash;
        EXPECT_EQ(OpenTopDirTrash(top, root_, uid, trash), expectedError);
        return trash;
    }
};

TEST_F(TopDirTrashTest, SharedTrashOnlyInAStickyRealFolder) {
    const std::string uid = std::to_string(::getuid());
    const struct {
        const char* setup;
        std::string trash;
    } cases[] = {
        {"none", ".Trash-" + uid},
        {"sticky", ".Trash/" + uid},
        {"not sticky", ".Trash-" + uid},
        {"link to sticky", ".Trash-" + uid},
    };
    for (const auto& c : cases) {
        // A new tree for every setup, so no .Trash is left over from the one before; root_ is
        // moved to it because OpenAtRoot works there.
        test::TempTree tree;
        root_ = RealPath(tree.Root());
        const std::string setup = c.setup;
        if (setup == "sticky" || setup == "not sticky") {
            tree.Folder(".Trash");
            ::chmod(tree.Path(".Trash").c_str(), setup == "sticky" ? 01777 : 0777);
        } else if (setup == "link to sticky") {
            tree.Folder("shared");
            ::chmod(tree.Path("shared").c_str(), 01777);
            tree.Symlink("shared", ".Trash");
        }
        const TrashFolder trash = OpenAtRoot(::getuid());
        EXPECT_EQ(trash.path, root_ + "/" + c.trash) << setup;
        EXPECT_EQ(trash.topDir, root_);
        EXPECT_TRUE(trash.files.IsOpen() && trash.info.IsOpen()) << setup;
        EXPECT_EQ(PermissionsOf(trash.path), 0700u) << setup;
        // Only the linked setup has a folder named shared, and nothing may be made in it through
        // the link.
        EXPECT_FALSE(test::Exists(tree.Path("shared/" + uid))) << setup;
    }
}

TEST_F(TopDirTrashTest, TrashMadeBySomeoneElseIsRefused) {
    // The folder belongs to the user running the test, while the trash is asked for in the name of
    // the next user id. The owner is therefore wrong without root being needed.
    const uid_t other = ::getuid() + 1;
    tree_.Folder(".Trash-" + std::to_string(other));
    const TrashFolder trash = OpenAtRoot(other, EPERM);
    EXPECT_FALSE(trash.files.IsOpen());
}

TEST_F(TopDirTrashTest, EntriesRecordTheirPathFromTheTop) {
    tree_.File("scan/my file", "x");
    const TrashFolder trash = OpenAtRoot(::getuid());
    const ParentFolder parent = OpenParentFolder(Full("scan/my file"));
    ASSERT_EQ(parent.error, 0);
    const TrashResult result =
        MoveIntoTrashFolder(trash, parent.folder, parent.name, Full("scan/my file"), 0);
    ASSERT_EQ(result.error, 0) << result.failedStep;
    const std::string info = test::ReadText(trash.path + "/info/my file.trashinfo");
    // Relative to the top, unlike the absolute path an entry in the home trash gets.
    EXPECT_EQ(InfoValue(info, "Path"), "scan/my%20file");
    EXPECT_EQ(test::ReadText(trash.path + "/files/my file"), "x");
}

// Makes one shell word of any text. A single quote closes the quoting, is added escaped, and opens
// it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the command in a shell and returns its standard output to the end. A shell that could not
// be started gives an empty string, and the exit code is not looked at.
std::string OutputOf(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

bool TrashCliInstalled() {
    return std::system(
               "command -v trash-list >/dev/null 2>&1 && "
               "command -v trash-restore >/dev/null 2>&1") == 0;
}

// trash-cli with its home in the test's folder, where the tests' home trash is.
std::string TrashCliAt(const std::string& home, const std::string& command) {
    // The variables are exported for the whole command line. Put in front of a pipeline, they
    // would reach its first program only, and in "echo 0 | trash-restore" that is echo.
    return OutputOf("export HOME=" + Quoted(home) + " XDG_DATA_HOME=" + Quoted(home + "/data") +
                    "; " + command);
}

// trash-cli knows nothing of this program: what it lists and restores is what a file
// manager will see.
TEST_F(TrashTest, TrashCliListsAndRestoresTheEntries) {
    if (!TrashCliInstalled()) GTEST_SKIP() << "trash-cli is not installed";
    const std::string odd = "50% off \xc3\xa9t\xc3\xa9 'quoted'";
    tree_.File("scan/" + odd, "summer");
    tree_.File("scan/plain", "plain");
    ASSERT_EQ(MoveFile("scan/" + odd).error, 0);
    ASSERT_EQ(MoveFile("scan/plain").error, 0);

    const std::string listed = OutputOf("trash-list 2>/dev/null");
    // The space before and the line end after make the whole path match, not a part of a longer
    // one.
    EXPECT_NE(listed.find(" " + Full("scan/" + odd) + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" " + Full("scan/plain") + "\n"), std::string::npos) << listed;

    // trash-restore asks which entry to put back; 0 answers with the first, the only one for this
    // path.
    OutputOf("echo 0 | trash-restore " + Quoted(Full("scan/" + odd)) + " 2>&1");
    EXPECT_EQ(test::ReadText(Full("scan/" + odd)), "summer");
    EXPECT_FALSE(test::Exists(Trash("files/" + odd)));
    EXPECT_FALSE(test::Exists(Trash("info/" + odd + ".trashinfo")));
    EXPECT_TRUE(test::Exists(Trash("files/plain")));
}

// trash-cli sees each entry of the one name as the file it was, and puts it back there.
TEST_F(OneNameTrashTest, TrashCliListsAndRestoresThemByTheirOwnPaths) {
    if (!TrashCliInstalled()) GTEST_SKIP() << "trash-cli is not installed";
    TrashThemAll();

    std::istringstream listed(TrashCliAt(root_, "trash-list"));
    std::set<std::string> paths;
    for (std::string line; std::getline(listed, line);) {
        // The path begins after the space that follows the date, so one is added to the position
        // found.
        const std::size_t path = line.find(" " + root_ + "/");
        if (path != std::string::npos) paths.insert(line.substr(path + 1));
    }
    EXPECT_EQ(paths.size(), std::size_t{Count});
    for (int i = 0; i < Count; ++i) EXPECT_EQ(paths.count(Full(FileNumber(i))), 1u) << i;

    // trash-restore puts back one file a run: the first, the last, and a few between.
    for (const int i : {0, 1, 2, 550, 1000, Count - 1}) {
        TrashCliAt(root_, "echo 0 | trash-restore " + Quoted(Full(FileNumber(i))));
        EXPECT_EQ(test::ReadText(Full(FileNumber(i))), std::to_string(i)) << i;
    }
    std::istringstream left(TrashCliAt(root_, "trash-list"));
    int entries = 0;
    for (std::string line; std::getline(left, line);) entries += line.find(root_) != line.npos;
    // Six files were put back above, which leaves 1,094 of the 1,100.
    EXPECT_EQ(entries, Count - 6);
}

}  // namespace
}  // namespace vz
