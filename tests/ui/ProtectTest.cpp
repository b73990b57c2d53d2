// Protected folders through the window: the folder list's pop-up item, its lock, and a result
// list that never checks a protected file.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <set>
#include <string>
#include <vector>

#include "settings/SettingsFile.h"
#include "support/ToolRun.h"
#include "tests/ui/MarkedGroups.h"
#include "tests/ui/WindowDriver.h"
#include "ui/FilesModel.h"

namespace vz::test {
namespace {

// "one" has a copy outside orig/, "two" has none; origc/ only shares orig's first letters.
class ProtectTest : public WindowOnTree {
protected:
    // Leaves the folder rows as 0 orig, 1 copy, 2 origc, the numbers the tests pass to
    // ProtectByMenu.
    ProtectTest() {
        for (const char* folder : {"copy", "orig", "orig/sub", "origc"}) tree.Folder(folder);
        for (const char* file : {"copy/x", "orig/x", "origc/x"}) tree.File(file, "one");
        for (const char* file : {"orig/y", "orig/sub/y"}) tree.File(file, "two");
        for (const char* folder : {"orig", "copy", "origc"}) AddFolder(form, dialogs, P(folder));
    }

    std::string P(const std::string& relative) const { return tree.Path(relative); }
    QTableWidget* Folders() { return Find<QTableWidget>(form, "FolderListView"); }
    QTableView* FilesView() { return Find<QTableView>(form, "FilesListView"); }

    // Row `row` selected, then the folder list's pop-up item, as a right click there does.
    void ProtectByMenu(int row) {
        // The pop-up item works on the current row, so the row is chosen before the menu is asked
        // for.
        Folders()->setCurrentCell(row, 0);
        emit Folders()->customContextMenuRequested(QPoint(5, 5));
        auto* menu = Find<QMenu>(form, "FolderPopupMenu");
        // A failed assertion here leaves only this helper, and the test that called it goes on.
        ASSERT_TRUE(menu->isVisible());
        QAction* item = Find<QAction>(form, "ProtectFolder1");
        ASSERT_TRUE(menu->actions().contains(item));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        // Triggering the action from code does not close the menu, and an open pop-up would take
        // the mouse clicks that follow.
        menu->hide();
    }

    // Looks the row up by path each time, since protecting a folder can take groups out of the
    // list and shift the rest. An unknown path is a failure and gives row 0.
    int RowOf(const std::string& path) {
        for (int i = 0; i < form.Files().Count(); ++i)
            if (form.Files().Path(i) == path) return i;
        ADD_FAILURE() << path;
        return 0;
    }

    // A click on the row's check box, where the style draws it.
    void ClickCheckBox(int row) {
        QStyleOptionViewItem option;
        option.initFrom(FilesView());
        option.rect = FilesView()->visualRect(form.Files().index(row, 0));
        // Without this feature the style would reserve no room for a check box in the cell, and
        // the place it returns would be of no use.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = FilesView()->style()->subElementRect(
            QStyle::SE_ItemViewItemCheckIndicator, &option, FilesView());
        // An item view gets its mouse events through its viewport, and visualRect gives the cell
        // in the viewport's coordinates.
        QTest::mouseClick(FilesView()->viewport(), Qt::LeftButton, {}, box.center());
    }
};

TEST_F(ProtectTest, APopUpItemLocksAFolderRowAndTheScanNeverChecksItsFiles) {
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ProtectByMenu(0);
    EXPECT_TRUE(form.FolderRowProtected(0));
    EXPECT_FALSE(Folders()->item(0, 0)->icon().isNull()) << "the lock";
    EXPECT_TRUE(Folders()->item(1, 0)->icon().isNull());
    ScanSettings saved;
    LoadSettings(form.IniFileName, saved, RegionalFormat{});
    // The file is read right after the menu item, with no close in between, so protecting a folder
    // has to save it at once.
    EXPECT_EQ(saved.ProtectedFolders, std::vector<std::string>{P("orig")});

    Click(form, "ScanToolButton");
    const std::vector<MarkedGroup> scanned = WindowGroups(form);
    // The digit before each path is its check mark. origc/x stays checked although its path begins
    // with the letters of orig, so protection goes by whole folder names.
    EXPECT_EQ(
        scanned,
        (std::vector<MarkedGroup>{{"0 " + P("orig/x"), "1 " + P("copy/x"), "1 " + P("origc/x")}}))
        << "the group all under orig/ is not listed";
    // The command line scanner, given the same folders and protection, has to list the same groups
    // with the same marks.
    const ToolRun tool =
        RunProgram(VZ_SCAN_TOOL, {"--protect", P("orig"), P("orig"), P("copy"), P("origc")});
    EXPECT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(ToolGroups(tool.out), scanned);

    FilesView()->setFocus();
    Find<QAction>(form, "UncheckAll1")->trigger();
    // Check All follows Uncheck All, so each 1 below was set by it, and orig/x has to stay at 0.
    Find<QAction>(form, "CheckAll1")->trigger();
    EXPECT_EQ(
        WindowGroups(form),
        (std::vector<MarkedGroup>{{"0 " + P("orig/x"), "1 " + P("copy/x"), "1 " + P("origc/x")}}));
    Find<QAction>(form, "UncheckAll1")->trigger();
    ClickCheckBox(RowOf(P("copy/x")));
    ClickCheckBox(RowOf(P("orig/x")));
    EXPECT_EQ(
        WindowGroups(form),
        (std::vector<MarkedGroup>{{"0 " + P("orig/x"), "1 " + P("copy/x"), "0 " + P("origc/x")}}))
        << "the click on copy/x's box checks it, the one on orig/x's is refused";
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "This file is in a protected folder and cannot be checked.");

    // The same item switches protection off again when the row is already protected.
    ProtectByMenu(0);  // and off again
    EXPECT_FALSE(form.FolderRowProtected(0));
    ClickCheckBox(RowOf(P("orig/x")));
    EXPECT_TRUE(form.Files().File(RowOf(P("orig/x"))).checked);
    ScanSettings savedAgain;
    LoadSettings(form.IniFileName, savedAgain, RegionalFormat{});
    EXPECT_EQ(savedAgain.ProtectedFolders, std::vector<std::string>{});
}

TEST_F(ProtectTest, ProtectingAfterTheScanUnchecksAndDropsAndALaterRunRemembers) {
    Click(form, "ScanToolButton");
    EXPECT_EQ(WindowGroups(form).size(), 2u);
    // Protecting copy/ clears the mark of copy/x without a new scan. Both groups stay, because
    // each still has a file outside copy/.
    ProtectByMenu(1);
    EXPECT_EQ(WindowGroups(form).size(), 2u);
    EXPECT_FALSE(form.Files().File(RowOf(P("copy/x"))).checked);
    ProtectByMenu(0);
    EXPECT_EQ(
        WindowGroups(form),
        (std::vector<MarkedGroup>{{"0 " + P("orig/x"), "0 " + P("copy/x"), "1 " + P("origc/x")}}))
        << "the group all under orig/ leaves the list";
    // The group that remains is now the first one and has to carry the first shade.
    EXPECT_EQ(form.Files().Result().groups[0].shade, 0);

    // A new window on the same file: the two rows protected before come up locked, the third does
    // not.
    TCloneForm next(form.IniFileName);
    for (const char* folder : {"orig", "copy", "origc"}) {
        dialogs.folderAnswers.push_back(QString::fromStdString(P(folder)));
        next.AddFolderToolButtonClick();
    }
    EXPECT_TRUE(next.FolderRowProtected(0));
    EXPECT_TRUE(next.FolderRowProtected(1));
    EXPECT_FALSE(next.FolderRowProtected(2));
}

// orig/ mounted again at bind/, for this test process alone.
class BindMount {
public:
    BindMount(const std::string& folder, const std::string& at) : at_(at) {
        // The process gets its own mount table, and its mounts are made private from the root
        // down, before anything is mounted. Otherwise the bind mount could spread to the rest of
        // the system. If either step fails, mounted_ stays false and nothing is mounted.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        mounted_ = ::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        // MNT_DETACH takes the mount out of the tree at once, even if something still has a file
        // open in it.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

// One folder under two paths: protected as either, its files are protected as the scan finds
// them, through whichever path it reaches them first.
TEST_F(ProtectTest, AFolderMountedTwiceIsProtectedThroughEitherPath) {
    if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    tree.Folder("bind");
    // A local of the test body, so it is unmounted before the fixture's tree is destroyed. Were it
    // still mounted then, removing bind/ would reach into orig/.
    const BindMount bind(P("orig"), P("bind"));
    ASSERT_TRUE(bind.Mounted());
    AddFolder(form, dialogs, P("bind"));  // rows: orig copy origc bind
    ProtectByMenu(3);
    Click(form, "ScanToolButton");
    EXPECT_EQ(
        WindowGroups(form),
        (std::vector<MarkedGroup>{{"0 " + P("orig/x"), "1 " + P("copy/x"), "1 " + P("origc/x")}}))
        << "protected as bind/, reached as orig/";

    // The first call unlocks bind/, the second locks orig/, so only the other path of the same
    // folder is protected now.
    ProtectByMenu(3);
    ProtectByMenu(0);
    Folders()->setCurrentCell(3, 0);
    // bind/ starts in row 3 and stays current as it moves, so three moves bring it to row 0 and
    // the scan reaches it before orig/.
    for (int k = 0; k < 3; ++k) Find<QAction>(form, "MoveUp1")->trigger();
    ASSERT_EQ(Folders()->item(0, 0)->text().toStdString(), P("bind"));
    Click(form, "ScanToolButton");
    EXPECT_EQ(
        WindowGroups(form),
        (std::vector<MarkedGroup>{{"0 " + P("bind/x"), "1 " + P("copy/x"), "1 " + P("origc/x")}}))
        << "protected as orig/, reached as bind/";
}

}  // namespace
}  // namespace vz::test
