/*
 * Checks the main window from outside: the settings it starts with, where its status panels sit,
 * how it paints groups of copies, which shortcuts work from its lists, and how a failure is worded
 * and shown. The window tests build their own form and reach its controls by object name through
 * Find, so renaming a control breaks them. The last tests need no window, only the application
 * object that delivers their event. Where a dialog may be asked for, FakeDialogs is built first,
 * since its constructor puts it in place of the real ones.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <stdexcept>

#include "tests/ui/WindowDriver.h"
#include "ui/PanelStatusBar.h"
#include "ui/VevizodavApplication.h"

namespace vz::test {
namespace {

TEST(WindowStart, ReadsTheSettingsFileBesideTheExecutableBeforeShowing) {
    const std::string besideExecutable = IniFileName();
    ASSERT_FALSE(besideExecutable.empty());
    // Here 0 reads as false, 2 as true like other non-zero flags, and 0x10 as hexadecimal, so 16.
    // The date filter is not named and stays off.
    WriteText(besideExecutable, "[options]\nsubdir=0\nfilesize=2\nsizemin=0x10\n");
    TCloneForm form;
    // The constructor has read the file by now; left behind, it would feed its values to the next
    // form built without a path.
    std::remove(besideExecutable.c_str());

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.IniFileName, besideExecutable);
    EXPECT_FALSE(form.Settings.SubDir);
    EXPECT_TRUE(form.Settings.FileSize);
    EXPECT_EQ(form.Settings.SizeMin, 16);
    EXPECT_FALSE(form.Settings.FileDate);
}

TEST(WindowStart, WithoutSettingsFileIncludesSubfoldersAndFiltersNothing) {
    TempTree tree;
    TCloneForm form(tree.Path("none.ini"));
    EXPECT_TRUE(form.Settings.SubDir);
    EXPECT_FALSE(form.Settings.FileSize);
    EXPECT_FALSE(form.Settings.FileDate);
    EXPECT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 0);
    EXPECT_TRUE(form.LastFolder.isEmpty());
}

TEST(WindowLayout, StatusPanelsFollowTheWidthAndTheBusyPanelStaysCentred) {
    TempTree tree;
    TCloneForm form(tree.Path("none.ini"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* statusBar = Find<PanelStatusBar>(form, "StatusBar");
    for (int width : {700, 1000}) {
        form.resize(width, 500);
        statusBar->repaint();  // the first paint after a resize widens panel 0,
        statusBar->repaint();  // and the next places the widgets on the panels as they are now
        SCOPED_TRACE(width);
        EXPECT_EQ(statusBar->PanelWidth(0), statusBar->width() - statusBar->PanelWidth(1));
        const QRect panel0 = statusBar->PanelRect(0), panel1 = statusBar->PanelRect(1);
        EXPECT_EQ(Find<QProgressBar>(form, "ProgressBar")->geometry().right(), panel0.right() - 15);
        EXPECT_EQ(Find<QWidget>(form, "WebPanel")->geometry().left(), panel1.left());
        EXPECT_EQ(Find<QWidget>(form, "WebPanel")->geometry().right(), panel1.right() - 15);
        const QWidget* logPanel = Find<QWidget>(form, "LogPanel");
        // For a form 700 by 500 this is (700 - 300) / 2 = 200 across and (500 - 116) / 2 = 192
        // down.
        EXPECT_EQ(logPanel->pos(), QPoint((form.width() - 300) / 2, (form.height() - 116) / 2));
    }
}

TEST(WindowLayout, EverySecondGroupIsPaintedLightGreen) {
    TempTree tree;
    FakeDialogs dialogs;
    TCloneForm form(tree.Path("none.ini"));
    tree.Folder("a");
    // The content depends on the first letter alone, so p1 and p2 match. All six files have the
    // same size, and only their bytes tell the three groups apart.
    for (const char* name : {"p1", "p2", "q1", "q2", "r1", "r2"})
        tree.File(std::string("a/") + name, std::string("group ") + name[0]);
    AddFolder(form, dialogs, tree.Path("a"));
    form.resize(900, 600);
    form.show();
    Click(form, "ScanToolButton");
    ASSERT_EQ(form.Files().Count(), 6);

    auto* view = Find<QTableView>(form, "FilesListView");
    // Reads the colour really painted, near the right edge of the size cell; visualRect and the
    // grabbed image both count from the viewport's corner.
    const auto colourOfRow = [&](int row) {
        const QImage image = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(form.Files().index(row, FilesModel::FileSizeColumn));
        return image.pixelColor(cell.right() - 3, cell.center().y());
    };
    // With the focus in the list, row 5 would show the highlight instead of its group's colour.
    Find<QWidget>(form, "ScanToolButton")->setFocus();
    const QColor base = view->palette().color(QPalette::Base);
    for (int row = 0; row < 6; ++row) {
        // Rows 0 and 1 give 0, rows 2 and 3 give 1, rows 4 and 5 give 2: only the middle pair is
        // green, and the third shows the colour going back.
        const QColor expected = row / 2 == 1 ? QColor(211, 248, 203) : base;
        EXPECT_EQ(colourOfRow(row), expected) << "row " << row;
    }
    // The selected row, the last one, shows only while the list has the focus.
    view->setFocus();
    EXPECT_EQ(colourOfRow(5), view->palette().color(QPalette::Highlight));
}

TEST(WindowKeys, PopupShortcutsWorkWhileAListHasTheFocus) {
    TempTree tree;
    TCloneForm form(tree.Path("none.ini"));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QSignalSpy checkAll(Find<QAction>(form, "CheckAll1"), &QAction::triggered);
    QSignalSpy options(Find<QAction>(form, "ScanOptions1"), &QAction::triggered);

    auto* folders = Find<QWidget>(form, "FolderListView");
    folders->setFocus();
    QTest::keyClick(folders, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(options.count(), 1);

    // A list on a hidden page cannot take the focus, so its page comes first.
    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    auto* files = Find<QWidget>(form, "FilesListView");
    files->setFocus();
    // A table view has its own Ctrl+A, select all; the count shows that the window's action gets
    // the key instead.
    QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(checkAll.count(), 1);
}

TEST(FailureBox, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    // In character order ')' and '!' come before '.', so they gain nothing, while '?' and '2' come
    // after it and do. An empty text stays empty.
    const std::pair<QString, QString> cases[] = {
        {"Disk full", "Disk full."}, {"Done.", "Done."},       {"Why?", "Why?."},
        {"Stop!", "Stop!"},          {"(code 5)", "(code 5)"}, {"", ""},
        {"Size 12", "Size 12."},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(FailureText(message), shown);
}

class ThrowingObject : public QObject {
public:
    bool event(QEvent* event) override {
        // Other events go on to QObject, so only the posted one fails.
        if (event->type() == QEvent::User) throw std::runtime_error("Cannot read the folder");
        return QObject::event(event);
    }
};

TEST(FailureBox, AFailureLeavingAnEventIsShownAndTheLoopGoesOn) {
    FakeDialogs dialogs;
    ThrowingObject object;
    // The event queue takes ownership of the event and deletes it, hence the bare new.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    using Box = std::pair<QString, QString>;
    // The full stop is added on the way to the box, as the thrown text has none.
    EXPECT_EQ(dialogs.errors, std::vector<Box>({{"Vevizodav", "Cannot read the folder."}}));
}

}  // namespace
}  // namespace vz::test
