/*
 * Checks that the window carries its folder list, protection, place, size and column widths from
 * one run to the next, and that it fits its screen and stays usable when narrow. A run is a
 * TCloneForm, and the next run is another one built on the same settings file, so whatever comes
 * back has passed through that file. Some tests close the first window before they look, others
 * leave it open to show that a change of the list is saved at once. Damaged values and a file that
 * cannot be written are covered too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

const char* const kToolButtons[] = {
    "AddFolderToolButton", "RemoveFolderToolButton", "ScanToolButton",     "OptionsToolButton",
    "TrashToolButton",     "RemoveToolButton",       "HardLinkToolButton", "CloneToolButton"};

QRect AvailableScreen() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Widths in the order of the model's columns, so two windows can be compared column by column.
std::vector<int> ColumnWidths(TCloneForm& form) {
    auto* view = Find<QTableView>(form, "FilesListView");
    std::vector<int> widths;
    for (int column = 0; column < FilesModel::ColumnCount; ++column)
        widths.push_back(view->columnWidth(column));
    return widths;
}

// The window closed and a new one made on its settings file, as the next run of the program.
class RememberTest : public WindowOnTree {
protected:
    // The folders are only made on disk here. Each test adds the ones it needs to the window
    // itself.
    RememberTest() {
        for (const char* name : {"a", "b", "c", "d"}) tree.Folder(name);
    }
    QString Q(const char* name) { return QString::fromStdString(tree.Path(name)); }
    void Trigger(TCloneForm& window, const char* action) {
        Find<QAction>(window, action)->trigger();
    }
    QTableWidget* Folders(TCloneForm& window) {
        return Find<QTableWidget>(window, "FolderListView");
    }
    // Opens a second window while the first is still open, so the rows it shows cannot come from
    // anything saved on close.
    QStringList NextRunsRows() {
        TCloneForm next(form.IniFileName);
        return FolderRows(next);
    }
};

TEST_F(RememberTest, TheFolderListComesBackInItsOrderWithItsProtection) {
    for (const char* name : {"a", "b", "c"}) AddFolder(form, dialogs, tree.Path(name));
    form.AddDroppedFolders({QUrl::fromLocalFile(Q("d"))});
    // Row 2 is c. It stays current as it moves up, so the protection that follows applies to c,
    // now in row 1.
    Folders(form)->setCurrentCell(2, 0);
    Trigger(form, "MoveUp1");  // a c b d
    Trigger(form, "ProtectFolder1");
    // Removing a moves c up to row 0, and its protection has to move with it: the next window
    // expects true, false, false.
    Folders(form)->setCurrentCell(0, 0);
    Click(form, "RemoveFolderToolButton");  // c b d
    ASSERT_EQ(FolderRows(form), QStringList({Q("c"), Q("b"), Q("d")}));
    form.close();

    TCloneForm next(form.IniFileName);
    EXPECT_EQ(FolderRows(next), QStringList({Q("c"), Q("b"), Q("d")}));
    EXPECT_EQ(std::vector<bool>({next.FolderRowProtected(0), next.FolderRowProtected(1),
                                 next.FolderRowProtected(2)}),
              std::vector<bool>({true, false, false}));
    EXPECT_TRUE(dialogs.errors.empty());
}

// Each change of the list is saved at once: a run that ends without a close keeps it too.
TEST_F(RememberTest, EveryChangeOfTheListIsSavedWithoutWaitingForTheClose) {
    AddFolder(form, dialogs, tree.Path("a"));
    AddFolder(form, dialogs, tree.Path("b"));
    EXPECT_EQ(NextRunsRows(), QStringList({Q("a"), Q("b")}));
    Folders(form)->setCurrentCell(0, 0);
    Trigger(form, "MoveDown1");
    EXPECT_EQ(NextRunsRows(), QStringList({Q("b"), Q("a")}));
    Click(form, "RemoveFolderToolButton");
    EXPECT_EQ(NextRunsRows(), QStringList({Q("b")}));
}

TEST_F(RememberTest, PlaceSizeAndColumnWidthsComeBack) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect screen = AvailableScreen();
    const QPoint place = screen.topLeft() + QPoint(30, 40);
    // With the offset of 30 and 40, this leaves 30 pixels free on the right and 40 below, so the
    // window lies within the screen and has no need to be fitted when it comes back.
    const QSize size(screen.width() - 60, screen.height() - 80);
    form.resize(size);
    form.move(place);
    auto* view = Find<QTableView>(form, "FilesListView");
    view->setColumnWidth(FilesModel::FileNameColumn, 222);
    view->setColumnWidth(FilesModel::FileSizeColumn, 99);
    view->setColumnWidth(FilesModel::FileDateColumn, 177);
    // Lets the move and the resize reach the window before it closes and saves its place.
    QCoreApplication::processEvents();
    form.close();

    TCloneForm next(form.IniFileName);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_EQ(next.size(), size);
    EXPECT_EQ(next.pos(), place);
    const std::vector<int> widths = ColumnWidths(next);
    // File name, size and date are the first three columns. The others were not set here and are
    // not compared.
    EXPECT_EQ(std::vector<int>(widths.begin(), widths.begin() + 3),
              std::vector<int>({222, 99, 177}));

    // Maximized, it comes back maximized, and out of it at the size it had before.
    next.showMaximized();
    QCoreApplication::processEvents();
    next.close();
    // The file has to hold the normal size beside the maximized state, or showNormal below would
    // have only the full-screen size to go back to.
    TCloneForm third(form.IniFileName);
    EXPECT_TRUE(third.windowState() & Qt::WindowMaximized);
    third.showNormal();
    EXPECT_EQ(third.size(), size);
}

// A settings file of an earlier version, and one with values no window could have had.
TEST_F(RememberTest, AFileWithoutTheWindowsKeysOrWithBadOnesLoadsAsBefore) {
    // Built on a file that does not exist, this window shows the default size and widths that the
    // cases below fall back to.
    TCloneForm fresh(tree.Path("none.ini"));
    const QSize freshSize = fresh.size();
    const std::vector<int> freshWidths = ColumnWidths(fresh);
    const QRect screen = AvailableScreen();
    // One bad entry discards the whole list of widths: with "200,x,90" the first column does not
    // become 200 but keeps its default. A window of 30000 by 20000 is cut down to the available
    // screen.
    const struct {
        const char* what;
        std::string keys;
        QSize size;
    } cases[] = {
        {"earlier version", "", freshSize},
        {"bad numbers", "windowwidth=-5\nwindowheight=abc\ncolumnwidths=200,x,90\n", freshSize},
        {"widths beyond reason", "columnwidths=0,-3,99999\n", freshSize},
        {"larger than the screen",
         "windowleft=5000\nwindowtop=-900\nwindowwidth=30000\nwindowheight=20000\n", screen.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ini = tree.Path("earlier.ini");
        WriteText(ini, "[options]\nsubdir=0\nsizemin=12\nprotectedfolders=" + tree.Path("a") +
                           "\n" + c.keys);
        TCloneForm window(ini);
        // The scan settings from the same file are still read, whatever is wrong with the window's
        // keys.
        EXPECT_FALSE(window.Settings.SubDir);
        EXPECT_EQ(window.Settings.SizeMin, 12);
        // The file names a protected folder but has no list of folders, and protection alone must
        // not create a row.
        EXPECT_TRUE(FolderRows(window).isEmpty());
        EXPECT_EQ(window.size(), c.size);
        // Only the oversized window has to lie wholly on the screen. The cases that fall back to
        // the default size are let through by the second condition.
        EXPECT_TRUE(screen.contains(QRect(window.pos(), window.size())) || c.size == freshSize);
        EXPECT_EQ(ColumnWidths(window), freshWidths);
    }
}

// The design's keys stay first and in their order; the window's follow them.
TEST_F(RememberTest, TheSavedFileKeepsTheScanKeysFirstAndInTheirOrder) {
    AddFolder(form, dialogs, tree.Path("a"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.close();
    std::vector<std::string> keys;
    const std::string text = ReadText(form.IniFileName);
    // Starts at the first line break, which skips the [options] header, and takes the text from
    // each break to the next "=": "\nsubdir=0" gives "subdir". The break at the end of the file
    // has no "=" after it and adds nothing. The loop relies on each line after the header holding
    // a key.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (text.find('=', at) != std::string::npos)
            keys.push_back(text.substr(at + 1, text.find('=', at) - at - 1));
    // The range of seven below would run past the end of a shorter list.
    ASSERT_GE(keys.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 7),
              std::vector<std::string>(
                  {"subdir", "filedate", "filesize", "datefrom", "dateto", "sizemin", "sizemax"}));
    // These keys may stand in any order among themselves, so only their presence is checked.
    for (const char* key : {"folders", "windowleft", "windowtop", "windowwidth", "windowheight",
                            "windowmaximized", "columnwidths"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
}

TEST_F(RememberTest, AListThatCannotBeSavedIsToldOnceARun) {
    const std::string readOnly = tree.Path("read-only.ini");
    WriteText(readOnly, "[options]\nsizemin=3\n");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    // From here on the window saves to the read-only file. Two added folders and the close are
    // three occasions to save, and together they may give only one message.
    form.IniFileName = readOnly;
    AddFolder(form, dialogs, tree.Path("a"));
    AddFolder(form, dialogs, tree.Path("b"));
    form.close();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].second,
              "The folder list and the window's place could not be saved to " +
                  QString::fromStdString(readOnly) + ": the file is read-only.");
    // A failed save has to leave the old text whole, neither emptied nor half written.
    EXPECT_EQ(ReadText(readOnly), "[options]\nsizemin=3\n");
}

// 683 px: a screen 1024 pixels wide at 1.5 times scaling. Every control stays whole inside
// the window at each width, the tool buttons on as many rows as they need.
TEST_F(RememberTest, ANarrowWindowKeepsEveryControlWholeAndEveryToolButtonReachable) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const int width : {1600, 800, 683}) {
        SCOPED_TRACE(width);
        form.resize(width, 480);
        // Gives the layout time to place the tool buttons in new rows before anything is measured.
        QTest::qWait(50);
        ASSERT_EQ(form.width(), width) << "the window can be made this narrow";
        // More rows of buttons must find their room inside the window and not make it taller.
        EXPECT_LE(form.height(), 480);
        const QRect window = form.rect();
        const QWidget* coolBar = Find<QWidget>(form, "CoolBar");
        // Bar and buttons are both converted to the window's coordinates, since their own
        // positions are relative to their parents and could not be compared.
        const QRect bar(coolBar->mapTo(&form, QPoint(0, 0)), coolBar->size());
        std::vector<QRect> buttons;
        for (const char* name : kToolButtons) {
            auto* button = Find<QToolButton>(form, name);
            const QRect at(button->mapTo(&form, QPoint(0, 0)), button->size());
            EXPECT_TRUE(button->isVisible()) << name;
            EXPECT_TRUE(bar.contains(at)) << name;
            // A button squeezed below its minimum hint could still lie inside the bar, with its
            // caption cut off.
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << name;
            // Each button is compared with those before it, so each pair is checked once: 28 pairs
            // for the eight buttons.
            for (const QRect& other : buttons) EXPECT_FALSE(other.intersects(at)) << name;
            buttons.push_back(at);
        }
        for (const char* name : {"CoolBar", "PageControl", "StatusBar", "WebPanel"}) {
            const QWidget* control = Find<QWidget>(form, name);
            EXPECT_TRUE(
                window.contains(QRect(control->mapTo(&form, QPoint(0, 0)), control->size())))
                << name;
            // A control squeezed to no height would show nothing and could still pass for being
            // inside the window.
            EXPECT_GT(control->height(), 0) << name;
        }
        EXPECT_GE(Find<QWidget>(form, "FolderListView")->height(), 100)
            << "the list keeps room below the tool bar";
    }
}

// The default size fits the screen it opens on.
TEST_F(RememberTest, TheFirstRunsWindowFitsTheScreen) {
    const QRect screen = AvailableScreen();
    EXPECT_LE(form.width(), screen.width());
    EXPECT_LE(form.height(), screen.height());
    // The same 683 pixels as the narrowest width above, checked here on a window that was never
    // shown.
    EXPECT_LE(form.minimumSizeHint().width(), 683);
}

}  // namespace
}  // namespace vz::test
