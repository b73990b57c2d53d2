/*
 * Checks how the settings file's path is chosen and how saving to it succeeds or fails. The choice
 * is tested with made-up paths: SettingsPlace carries the environment values and two probe
 * functions, which answer from the table. The save tests use a real temporary tree and look at
 * both the SaveResult and what is left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "core/TempTree.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsLocation.h"

namespace vz {
namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

TEST(SettingsLocation, BesideTheExecutableWhereThatWorksElseTheUsersConfigFolder) {
    struct Case {
        const char* what;
        const char* xdgConfigHome;
        const char* home;
        bool iniBeside;
        bool folderWritable;
        const char* want;
    } cases[] = {
        {"portable copy in a writable folder", "/xdg", "/home/u", false, true, "/opt/vz/vz.ini"},
        {"file kept in a read-only folder", "/xdg", "/home/u", true, false, "/opt/vz/vz.ini"},
        {"installed", "/xdg", "/home/u", false, false, "/xdg/vevizodav/vevizodav.ini"},
        {"installed, no XDG_CONFIG_HOME", "", "/home/u", false, false,
         "/home/u/.config/vevizodav/vevizodav.ini"},
        {"installed, relative XDG_CONFIG_HOME", "cfg", "/home/u", false, false,
         "/home/u/.config/vevizodav/vevizodav.ini"},
        {"installed, no home at all", "", "", false, false, "/opt/vz/vz.ini"},
    };
    for (const Case& c : cases) {
        std::set<std::string> asked;
        SettingsPlace place{"/opt/vz/vz", c.xdgConfigHome, c.home,
                            [&](const std::string& file) {
                                asked.insert(file);
                                // Only the exact path gets a yes, so relying on a wrong file or
                                // folder shows up as a wrong result.
                                return c.iniBeside && file == "/opt/vz/vz.ini";
                            },
                            [&](const std::string& folder) {
                                asked.insert(folder);
                                return c.folderWritable && folder == "/opt/vz";
                            }};
        EXPECT_EQ(SettingsFileFor(place), c.want) << c.what;
        // The file beside the executable has to be looked for in every case, even when a writable
        // folder would already settle the answer.
        EXPECT_TRUE(asked.count("/opt/vz/vz.ini")) << c.what;
    }
}

TEST(SettingsSave, FirstSaveCreatesTheConfigFolder) {
    TempTree tree;
    const std::string ini = tree.Path("config/vevizodav/vevizodav.ini");
    ScanSettings settings;
    settings.SizeMax = 77;
    const SaveResult result = SaveSettingsFile(ini, settings);
    ASSERT_TRUE(result.saved) << result.reason;
    ScanSettings loaded;
    // Loading into a fresh object makes sure that 77 comes from the file and not from the settings
    // that were saved.
    LoadSettings(ini, loaded, RegionalFormat{"%Y-%m-%d", "%H:%M:%S", "."});
    EXPECT_EQ(loaded.SizeMax, 77);
}

TEST(SettingsSave, FileWithoutWriteBitStaysByteForByteAndSaysWhy) {
    TempTree tree;
    const std::string ini = tree.Path("vevizodav.ini");
    const std::string before = "; kept by hand\r\n[Options]\r\nSizeMax=5\r\n";
    WriteText(ini, before);
    // Only the file loses its write bits; its folder stays writable, so replacing the file by a
    // rename would still work, and the content check would catch that.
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
    tree.File("plain", "x");
    // A regular file stands where a folder is needed, so the system answers ENOTDIR whatever the
    // user's permissions are.
    const SaveResult result = SaveSettingsFile(tree.Path("plain/vevizodav/vevizodav.ini"), {});
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "Not a directory");
}

}  // namespace
}  // namespace vz
