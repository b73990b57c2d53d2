/*
 * Checks which settings file is chosen for an executable and what saving to a path does. The table
 * test gives SettingsFileFor a SettingsPlace whose owner and writability answers are lambdas over
 * the current row, so it needs no real files. The fixture asks the same question about a real
 * folder, through SettingsPlaceOf in a forked child running as the chosen user, and reads the
 * answer from a pipe. The save tests call SaveSettingsFile on real paths and check the result and
 * what is left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "settings/SettingsFile.h"
#include "settings/SettingsLocation.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

constexpr uid_t Me = 1000, Root = 0;

TEST(SettingsLocation, BesideTheExecutableWhenItIsTheUsersOwnElseTheUsersConfigFolder) {
    struct Case {
        const char* what;
        const char* xdgConfigHome;
        const char* home;
        std::optional<uid_t> iniOwner;  // none: no file beside the executable
        uid_t folderOwner;
        bool folderWritable;
        const char* want;
    } cases[] = {
        {"portable copy in the user's folder", "/xdg", "/home/u", {}, Me, true, "/opt/vz/vz.ini"},
        {"the user's file in a read-only folder", "/xdg", "/home/u", Me, Root, false,
         "/opt/vz/vz.ini"},
        {"a file root saved beside the program", "/xdg", "/home/u", Root, Root, false,
         "/xdg/vevizodav/vevizodav.ini"},
        {"another user's folder the user may write",
         "/xdg",
         "/home/u",
         {},
         Root,
         true,
         "/xdg/vevizodav/vevizodav.ini"},
        {"the user's folder, read-only",
         "/xdg",
         "/home/u",
         {},
         Me,
         false,
         "/xdg/vevizodav/vevizodav.ini"},
        {"installed", "/xdg", "/home/u", {}, Root, false, "/xdg/vevizodav/vevizodav.ini"},
        {"installed, no XDG_CONFIG_HOME",
         "",
         "/home/u",
         {},
         Root,
         false,
         "/home/u/.config/vevizodav/vevizodav.ini"},
        {"installed, relative XDG_CONFIG_HOME",
         "cfg",
         "/home/u",
         {},
         Root,
         false,
         "/home/u/.config/vevizodav/vevizodav.ini"},
        {"installed, no home at all", "", "", {}, Root, false, "/opt/vz/vz.ini"},
    };
    // For example, the row with a root-owned ini has Me asking, so the file beside the program is
    // passed over for the one under /xdg. A relative "cfg" counts as unset and the choice falls
    // back to /home/u/.config.
    for (const Case& c : cases) {
        SettingsPlace place{
            "/opt/vz/vz",
            c.xdgConfigHome,
            c.home,
            Me,
            [&](const std::string& path) -> std::optional<uid_t> {
                // Paths other than these two report no owner, which stands for a file that does
                // not exist.
                if (path == "/opt/vz/vz.ini") return c.iniOwner;
                if (path == "/opt/vz") return c.folderOwner;
                return std::nullopt;
            },
            [&](const std::string& folder) { return c.folderWritable && folder == "/opt/vz"; }};
        EXPECT_EQ(SettingsFileFor(place), c.want) << c.what;
    }
}

// The same folder as seen by root and by another user, each in a process of its own: the
// file and the folder go to whoever owns them, never to both.
class SettingsOwnerTest : public ::testing::Test {
protected:
    static constexpr uid_t OtherUser = 4321;

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
        tree.Folder("app");
        // mkdtemp creates the root with mode 0700, which would keep the other user from reaching
        // "app" at all.
        ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
        // Writable by everyone, so ownership alone separates the two users. An explicit chmod is
        // not cut down by the umask as a mkdir mode is.
        ASSERT_EQ(::chmod(tree.Path("app").c_str(), 0777), 0);
    }

    // Where `user` keeps the settings of an executable in "app".
    std::string ChoiceOf(uid_t user) {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        // Giving up root cannot be undone, and the parent still needs it for chown, so the switch
        // happens in a child. The child leaves through _exit, which skips destructors and so keeps
        // the shared tree in place.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            // All three user ids change before the lookup runs; a failed switch ends up in the
            // exit status.
            int status = user == ::geteuid() || ::setresuid(user, user, user) == 0 ? 0 : 1;
            ::setenv("XDG_CONFIG_HOME", "/config-of-the-user", 1);
            const std::string choice = SettingsFileFor(SettingsPlaceOf(tree.Path("app/vz")));
            if (::write(pipeFds[1], choice.data(), choice.size()) < 0) status = 1;
            ::_exit(status);
        }
        ::close(pipeFds[1]);
        // The read ends only once no write end is open, hence the parent's close above. Reading
        // before waitpid keeps the child from blocking on a full pipe.
        std::string choice;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            choice.append(buffer, n);
        ::close(pipeFds[0]);
        // -1 does not decode as a normal exit, so a failed waitpid fails the check below.
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return choice;
    }

    TempTree tree;
};

TEST_F(SettingsOwnerTest, OnlyTheOwnerOfTheFileOrFolderKeepsItsSettingsBesideTheProgram) {
    const std::string beside = tree.Path("app/vz.ini");
    const std::string elsewhere = "/config-of-the-user/vevizodav/vevizodav.ini";
    // The folder is root's, writable by all.
    EXPECT_EQ(ChoiceOf(0), beside);
    EXPECT_EQ(ChoiceOf(OtherUser), elsewhere);

    WriteText(beside, "[Options]\r\n");  // root saved once
    EXPECT_EQ(ChoiceOf(0), beside);
    EXPECT_EQ(ChoiceOf(OtherUser), elsewhere);

    // File and folder now have different owners, and the file's owner decides: root still owns the
    // folder but is sent elsewhere.
    ASSERT_EQ(::chown(beside.c_str(), OtherUser, OtherUser), 0);
    EXPECT_EQ(ChoiceOf(0), elsewhere);
    EXPECT_EQ(ChoiceOf(OtherUser), beside);

    // With the file gone, the folder's owner decides again.
    std::remove(beside.c_str());
    ASSERT_EQ(::chown(tree.Path("app").c_str(), OtherUser, OtherUser), 0);
    EXPECT_EQ(ChoiceOf(0), elsewhere);
    EXPECT_EQ(ChoiceOf(OtherUser), beside);
}

TEST(SettingsSave, FirstSaveCreatesTheConfigFolder) {
    TempTree tree;
    const std::string ini = tree.Path("config/vevizodav/vevizodav.ini");
    ScanSettings settings;
    settings.SizeMax = 77;
    const SaveResult result = SaveSettingsFile(ini, settings);
    ASSERT_TRUE(result.saved) << result.reason;
    // A separate object, so the 77 set above cannot be what is compared.
    ScanSettings loaded;
    LoadSettings(ini, loaded, RegionalFormat{"%Y-%m-%d", "%H:%M:%S", "."});
    EXPECT_EQ(loaded.SizeMax, 77);
}

TEST(SettingsSave, FileWithoutWriteBitStaysByteForByteAndSaysWhy) {
    TempTree tree;
    const std::string ini = tree.Path("vevizodav.ini");
    const std::string before = "; kept by hand\r\n[Options]\r\nSizeMax=5\r\n";
    WriteText(ini, before);
    // Mode 0444 stops neither root's writes nor a rename over the file, so the refusal has to come
    // from looking at the mode.
    ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
    ScanSettings settings;
    settings.SizeMax = 9;

    const SaveResult result = SaveSettingsFile(ini, settings);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "the file is read-only");
    EXPECT_EQ(ReadText(ini), before);
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(SettingsSave, UnwritablePlaceGivesTheSystemsReason) {
    TempTree tree;
    // A regular file used as a parent folder fails for root too, unlike a permission refusal.
    tree.File("plain", "x");
    const SaveResult result = SaveSettingsFile(tree.Path("plain/vevizodav/vevizodav.ini"), {});
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "Not a directory");
}

}  // namespace
}  // namespace vz
