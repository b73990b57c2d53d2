/*
 * Checks that one file seen under two paths, through an overlay or a bind mount, is not taken for
 * a copy of itself. The first tests work on plain data: they parse mount table lines into
 * MountEntry records and look up the mount that holds a path. The fixture then mounts a real
 * overlay and a bind mount, and its tests give such paths to the removal step and to the whole
 * scan. Where mounting is not possible, they are skipped.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/MountTable.h"
#include "removal/VerifiedRemoval.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::TempTree;

TEST(MountTableTest, ReadsMountInfoLines) {
    struct Case {
        const char* line;
        bool ok;
        const char* mountPoint;
        const char* fsType;
        std::vector<std::string> upper, lower;
    };
    // In a mount point \040 stands for a space. In lowerdir \072 is an escaped colon, so "/l\0722"
    // is the one layer "/l:2", while a bare ":" separates layers and "::" leads in a data layer,
    // listed with the lower ones. The newer form names one layer per lowerdir+= option. A line
    // without the " - " separator is refused.
    const Case cases[] = {
        {"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n", true, "/", "ext4", {}, {}},
        {"40 22 0:41 / /mnt/my\\040disk rw - vfat /dev/sdb1 rw",
         true,
         "/mnt/my disk",
         "vfat",
         {},
         {}},
        {"48 28 0:41 / /m rw,relatime - overlay overlay "
         "rw,lowerdir=/l1:/l\\0722::/data,upperdir=/u,workdir=/w,uuid=on",
         true,
         "/m",
         "overlay",
         {"/u"},
         {"/l1", "/l:2", "/data"}},
        {"49 28 0:42 / /n rw - overlay overlay rw,lowerdir+=/a,lowerdir+=/b,datadir+=/c",
         true,
         "/n",
         "overlay",
         {},
         {"/a", "/b", "/c"}},
        {"50 28 0:43 / /x rw shared:5 master:1", false, "", "", {}, {}},
        {"not a line", false, "", "", {}, {}},
    };
    for (const Case& c : cases) {
        MountEntry entry;
        ASSERT_EQ(ParseMountInfoLine(c.line, entry), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(entry.mountPoint, c.mountPoint) << c.line;
        EXPECT_EQ(entry.fsType, c.fsType) << c.line;
        EXPECT_EQ(entry.upperLayers, c.upper) << c.line;
        EXPECT_EQ(entry.lowerLayers, c.lower) << c.line;
    }
}

TEST(MountTableTest, APathBelongsToTheDeepestMountOverIt) {
    std::vector<MountEntry> mounts(4);
    mounts[0].mountPoint = "/";
    mounts[1].mountPoint = "/home";
    mounts[2].mountPoint = "/home/me/disk";
    mounts[3].mountPoint = "/home";  // mounted over the first /home
    // Of two mounts at the same point the later one covers the earlier, hence mounts[3]. A mount
    // point matches whole path components only: "/home/me/diskette" is not under "/home/me/disk",
    // nor "/homework" under "/home".
    EXPECT_EQ(MountHolding(mounts, "/home/me/file"), &mounts[3]);
    EXPECT_EQ(MountHolding(mounts, "/home/me/disk/file"), &mounts[2]);
    EXPECT_EQ(MountHolding(mounts, "/home/me/diskette"), &mounts[3]);
    EXPECT_EQ(MountHolding(mounts, "/homework"), &mounts[0]);
}

// An overlay L (lower) + U (upper) at M, and L bound at B: every path pair that shows one file
// twice is refused, a real copy elsewhere is not. Mounting needs root.
class StackedViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"L", "U", "W", "M", "B", "elsewhere"}) tree.Folder(folder);
        // The lower layer is filled before mounting, as changing it under a mounted overlay has
        // undefined results.
        tree.File("L/lower", "only in the lower layer");
        tree.File("L/changed", "before the copy-up");
        tree.File("elsewhere/changed", "after the copy-up");
        tree.File("elsewhere/lower", "only in the lower layer");
        const std::string options = "lowerdir=" + tree.Path("L") + ",upperdir=" + tree.Path("U") +
                                    ",workdir=" + tree.Path("W");
        // GTEST_SKIP leaves SetUp at once, but TearDown still runs. Each flag is therefore set
        // only after its mount succeeded, so that just those mounts are undone.
        if (::mount("overlay", tree.Path("M").c_str(), "overlay", 0, options.c_str()) != 0)
            GTEST_SKIP() << "cannot mount an overlay: " << std::strerror(errno);
        overlay_ = true;
        if (::mount(tree.Path("L").c_str(), tree.Path("B").c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "cannot bind a folder: " << std::strerror(errno);
        bound_ = true;
        // Written through M, so the new file lands in U and shows under both paths.
        tree.File("M/upper", "only in the upper layer");
        tree.File("M/changed", "after the copy-up");  // now in U, L keeps the old bytes
    }
    void TearDown() override {
        // Undone in reverse order, and before the tree member is destroyed. MNT_DETACH takes the
        // mount out of the tree even if something still has it in use.
        if (bound_) ::umount2(tree.Path("B").c_str(), MNT_DETACH);
        if (overlay_) ::umount2(tree.Path("M").c_str(), MNT_DETACH);
    }

    ActResult Remove(const std::string& kept, const std::string& checked) {
        // The second field says whether a member is checked for removal. Results follow the order
        // of the group, so at(1) belongs to the checked path.
        const std::vector<GroupMember> group{{tree.Path(kept), false, std::nullopt},
                                             {tree.Path(checked), true, std::nullopt}};
        return RemoveCheckedCopies(group, {}, SystemRemoval()).at(1);
    }

    TempTree tree;

private:
    bool overlay_ = false, bound_ = false;
};

TEST_F(StackedViewsTest, AFileAndItsViewThroughAnOverlayOrABindMountAreOneFile) {
    // An overlay may report another device number than its layer does for the same file, so
    // comparing device and inode is not enough. Most pairs are tried in both directions. In the
    // last one neither path lies in L, yet both show L/lower.
    const std::vector<std::pair<const char*, const char*>> onePath{
        {"M/lower", "L/lower"}, {"L/lower", "M/lower"},     {"M/upper", "U/upper"},
        {"U/upper", "M/upper"}, {"M/changed", "U/changed"}, {"U/changed", "M/changed"},
        {"B/lower", "L/lower"}, {"L/lower", "B/lower"},     {"B/lower", "M/lower"},
    };
    for (const auto& [kept, checked] : onePath) {
        const ActResult result = Remove(kept, checked);
        EXPECT_EQ(result.outcome, ActOutcome::Kept) << checked << " against " << kept;
        EXPECT_EQ(result.reason, "the unchecked copy is this very file") << checked;
    }
    EXPECT_EQ(test::ReadText(tree.Path("M/lower")), "only in the lower layer");
    EXPECT_EQ(test::ReadText(tree.Path("M/upper")), "only in the upper layer");
    EXPECT_EQ(test::ReadText(tree.Path("M/changed")), "after the copy-up");

    // Real copies must still be removable, or refusing everything would pass the checks above.
    // These calls delete files, so they come last.
    EXPECT_EQ(Remove("elsewhere/changed", "M/changed").outcome, ActOutcome::Done);
    EXPECT_EQ(Remove("M/lower", "elsewhere/lower").outcome, ActOutcome::Done);
}

// The scan never offers one file shown twice as its own duplicate, in either mode.
TEST_F(StackedViewsTest, TheScanGroupsAViewWithRealCopiesOnly) {
    // L/changed keeps the old bytes and matches nothing. M/upper and U/upper are one file without
    // a real copy, so they form no group. In the two groups left, the file appears once, by its
    // path in M.
    const std::set<std::set<std::string>> expected{
        {tree.Path("M/lower"), tree.Path("elsewhere/lower")},
        {tree.Path("M/changed"), tree.Path("elsewhere/changed")},
    };
    for (const bool readAll : {false, true}) {
        ScanSettings settings;
        settings.ReadAll = readAll;
        CandidateLists lists;
        NoProgress quiet;
        ScanResult result;
        ScanPipeline(settings, quiet, quiet)
            .Run({tree.Path("M"), tree.Path("L"), tree.Path("U"), tree.Path("elsewhere")}, lists,
                 result);
        // Sets make the comparison independent of the order of groups and of paths within them.
        // Each group is a range of indexes into the result, with end not included.
        std::set<std::set<std::string>> found;
        for (const ResultGroup& group : result.groups) {
            std::set<std::string> paths;
            for (std::uint32_t i = group.begin; i < group.end; ++i) paths.insert(result.Path(i));
            found.insert(paths);
        }
        EXPECT_EQ(found, expected) << (readAll ? "reading every file" : "size first");
    }
}

}  // namespace
}  // namespace vz
