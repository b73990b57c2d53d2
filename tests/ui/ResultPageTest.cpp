#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "support/RefusingOps.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

class ResultPageTest : public WindowOnTree {
protected:
    void Scan() { Click(form, "ScanToolButton"); }

    // Groups of three copies of 4 bytes, two of 5 and two of 6, and a file with no copy.
    void ScanGroups() {
        // A test may call this more than once: the folder is then kept, the files are written anew
        // and the same folder is added again, which must still give 7 rows.
        if (!Exists(tree.Path("a"))) tree.Folder("a");
        for (const char* name : {"x1", "x2", "x3"}) tree.File(std::string("a/") + name, "xxxx");
        for (const char* name : {"y1", "y2"}) tree.File(std::string("a/") + name, "yyyyy");
        for (const char* name : {"z1", "z2"}) tree.File(std::string("a/") + name, "zzzzzz");
        tree.File("a/single", "no copy");
        AddFolder(form, dialogs, tree.Path("a"));
        Scan();
        // A failed ASSERT leaves only this helper. The calling test goes on, so its later checks
        // may fail as a consequence.
        ASSERT_EQ(form.Files().Count(), 7);
    }

    // The status bar's text once the marks that just changed have reached it.
    QString Counts() {
        QCoreApplication::processEvents();
        auto* panel = Find<QLabel>(form, "CountsPanel");
        // `isHidden` tells whether the label itself was hidden, which also works while the form is
        // not on screen; `isVisible` would be false for every child of a form that is not shown.
        return panel->isHidden() ? QStringLiteral("(hidden)") : panel->text();
    }

    // Goes through the model's check state role, as a click on the box does. The result of
    // `setData` is dropped, so a refused change shows up only in the next check of the counts.
    void Mark(int row, bool checked) {
        form.Files().setData(form.Files().index(row, FilesModel::FileNameColumn),
                             checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    int FirstUncheckedRow() {
        for (int i = 0; i < form.Files().Count(); ++i)
            if (!RowOf(form.Files().Result(), i).Checked) return i;
        // With every row checked there is no row to give. Callers hand the result straight to
        // `Mark`, so they call this only while an unchecked row is left.
        return -1;
    }

    bool NothingFoundShown() { return !Find<QLabel>(form, "NoDuplicatesPanel")->isHidden(); }

    QTableView* Files() { return Find<QTableView>(form, "FilesListView"); }
};

// The bytes follow the checked rows. After a scan, two x, one y and one z are checked: 4 + 4 + 5 +
// 6 = 19. The first unchecked row is an x copy, which makes 23, and all seven make 12 + 10 + 12 =
// 34.
TEST_F(ResultPageTest, CountsFollowEveryChangeOfTheMarks) {
    EXPECT_EQ(Counts(), "(hidden)") << "nothing scanned yet";
    ScanGroups();
    EXPECT_EQ(Counts(), "3 groups, 7 files (3 copies to keep), 4 checked: 19 Bytes to free");

    Mark(FirstUncheckedRow(), true);
    EXPECT_EQ(Counts(), "3 groups, 7 files (2 copies to keep), 5 checked: 23 Bytes to free");
    Find<QAction>(form, "CheckAll1")->trigger();
    EXPECT_EQ(Counts(), "3 groups, 7 files (0 copies to keep), 7 checked: 34 Bytes to free");
    Find<QAction>(form, "UncheckAll1")->trigger();
    EXPECT_EQ(Counts(), "3 groups, 7 files (7 copies to keep), 0 checked: 0 Bytes to free");
    Find<QAction>(form, "KeepNewest1")->trigger();
    EXPECT_EQ(Counts(), "3 groups, 7 files (3 copies to keep), 4 checked: 19 Bytes to free");

    // With only row 0 checked, one x copy of three goes. Two copies are left, so the group stays
    // and the list keeps 6 rows in 3 groups.
    Find<QAction>(form, "UncheckAll1")->trigger();
    Mark(0, true);
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Click(form, "RemoveToolButton");
    EXPECT_EQ(Counts(), "Removed 1 file, 4 Bytes freed");
    // The panel shows the news of the removal, while `CountsText` already gives the counts of the
    // rows that are left.
    EXPECT_EQ(form.CountsText(),
              "3 groups, 6 files (6 copies to keep), 0 checked: 0 Bytes to free");
}

// The trash of a removal goes under the test's tree, not the user's.
class TrashUnderTree {
public:
    // The variable belongs to the whole process, so the object has to live as long as removals may
    // use the trash.
    explicit TrashUnderTree(const std::string& dataHome) {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied before `setenv` below, which may make the pointer from `getenv` invalid.
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    }
    ~TrashUnderTree() {
        // A variable that was unset is unset again rather than set to an empty string; `old_`
        // alone could not tell the two apart.
        if (hadOld_) {
            ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    // A copy would put the old value back a second time, at the end of its own life.
    TrashUnderTree(const TrashUnderTree&) = delete;
    TrashUnderTree& operator=(const TrashUnderTree&) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};

// Of the 4 checked files one x is refused, so 3 go and free 4 + 5 + 6 = 15 bytes. The y and z
// groups then have one copy each and leave the list, though those files stay on disk. The x group
// keeps two rows: the refused one, still checked, and the copy to keep.
TEST_F(ResultPageTest, AfterARemovalTheStatusBarSaysWhatWentAndLoneCopiesLeaveTheList) {
    tree.Folder("data");
    const TrashUnderTree trash(tree.Path("data"));
    const struct {
        const char* button;
        const char* news;
    } removals[] = {
        {"RemoveToolButton", "Removed 3 files, 15 Bytes freed; 1 stayed (see its tool tip)"},
        {"TrashToolButton",
         "Moved 3 files (15 Bytes) to the desktop's trash, where they can be restored; the space "
         "is freed once the trash is "
         "emptied; "
         "1 stayed (see its tool tip)"},
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.button);
        ScanGroups();  // the files made anew, the folder scanned again
        // Two x copies are checked: one of them cannot go.
        int refusedRow = -1;
        for (int i = 0; i < form.Files().Count() && refusedRow < 0; ++i)
            if (RowOf(form.Files().Result(), i).FileName[0] == 'x' &&
                RowOf(form.Files().Result(), i).Checked)
                refusedRow = i;
        // The row is used as an index just below, so the test has to stop here if no checked x was
        // found.
        ASSERT_GE(refusedRow, 0);
        // Name and path are taken before the removal, because the rows change with it and the same
        // number may then mean another file.
        const std::string refusedName = RowOf(form.Files().Result(), refusedRow).FileName;
        RefusingOps refusing(RowOf(form.Files().Result(), refusedRow).PathBytes);
        form.Removal = &refusing;
        std::set<std::string> lone;  // the unchecked y and z copies
        for (int i = 0; i < form.Files().Count(); ++i)
            if (RowOf(form.Files().Result(), i).FileName[0] != 'x' &&
                !RowOf(form.Files().Result(), i).Checked)
                lone.insert(RowOf(form.Files().Result(), i).FileName);

        dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
        Click(form, removal.button);
        // The form holds a pointer to `refusing`, which ends with this round of the loop, so the
        // system's calls are put back first.
        form.Removal = &SystemRemoval();
        EXPECT_EQ(Counts(), QString::fromUtf8(removal.news));
        const QString counts = "1 group, 2 files (1 copy to keep), 1 checked: 4 Bytes to free";
        // While the text shows the news, the tool tip carries the counts.
        EXPECT_EQ(Find<QLabel>(form, "CountsPanel")->toolTip(), counts);
        std::set<std::string> listed;
        for (int i = 0; i < form.Files().Count(); ++i) {
            EXPECT_EQ(RowOf(form.Files().Result(), i).FileName[0], 'x');
            listed.insert(RowOf(form.Files().Result(), i).FileName);
        }
        EXPECT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed.count(refusedName), 1u);
        for (const std::string& name : lone) EXPECT_TRUE(Exists(tree.Path("a/" + name))) << name;

        Mark(FirstUncheckedRow(), true);  // the news is old once the marks change
        EXPECT_EQ(Counts(), "1 group, 2 files (0 copies to keep), 2 checked: 8 Bytes to free");
    }
    // Both x copies are still checked from the last round, and nothing is refused any more, so the
    // whole group goes: 2 files of 4 bytes.
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Click(form, "RemoveToolButton");
    EXPECT_EQ(Counts(), "Removed 2 files, 8 Bytes freed");
    Click(form, "ScanToolButton");  // and so is it after a new scan
    EXPECT_EQ(Counts(), form.CountsText());
}

// The cancel comes at the third file, the first of the second pair at the earliest. Only the first
// pair was read in full, so one group of two 6-byte files is listed.
TEST_F(ResultPageTest, ACancelledScanSaysItsListIsPartialUntilTheNextScan) {
    form.Settings.ReadAll = true;  // the walk reads as it goes: what it read is grouped
    for (const char* folder : {"x", "y"}) {
        tree.Folder(folder);
        tree.File(std::string(folder) + "/1", std::string("pair ") + folder);
        tree.File(std::string(folder) + "/2", std::string("pair ") + folder);
        AddFolder(form, dialogs, tree.Path(folder));
    }
    int filesShown = 0;
    CancelWhileReadingFile(form, 3, filesShown);
    Scan();
    EXPECT_EQ(Counts(),
              "Scan cancelled — the list is partial: 1 group, 2 files (1 copy to keep), 1 checked: "
              "6 Bytes to free");

    // Without the hook nothing cancels the next scan. It finds both pairs, and the note about a
    // partial list goes.
    form.SetFileShownHook(nullptr);
    Scan();
    EXPECT_EQ(Counts(), "2 groups, 4 files (2 copies to keep), 2 checked: 12 Bytes to free");
}

// Cancel is pressed when rows arrive, which is after the comparing. Nothing is missing from the
// list then, so the text must not call it partial.
TEST_F(ResultPageTest, ACancelOnceEveryFileWasComparedLeavesTheListWhole) {
    tree.Folder("x");
    tree.File("x/1", "pair x");
    tree.File("x/2", "pair x");
    AddFolder(form, dialogs, tree.Path("x"));
    // The rows reach the list while the grouping runs.
    const auto cancel = QObject::connect(&form.Files(), &FilesModel::rowsInserted, &form,
                                         [this] { Click(form, "CancelButton"); });
    Scan();
    // Otherwise rows inserted later would press Cancel again.
    QObject::disconnect(cancel);
    EXPECT_EQ(Counts(), "1 group, 2 files (1 copy to keep), 1 checked: 6 Bytes to free");
}

TEST_F(ResultPageTest, AScanWithoutDuplicatesSaysSoInTheList) {
    tree.Folder("a");
    // Both files are 3 bytes long but differ in content, so equal size alone must not make them
    // duplicates.
    tree.File("a/one", "one");
    tree.File("a/two", "two");
    AddFolder(form, dialogs, tree.Path("a"));
    EXPECT_FALSE(NothingFoundShown()) << "nothing scanned yet";
    Scan();
    EXPECT_TRUE(NothingFoundShown());
    EXPECT_EQ(Find<QLabel>(form, "NoDuplicatesPanel")->text(), "No duplicate files were found.");
    // As a child of the viewport, the message lies over the area of the rows rather than beside
    // the list.
    EXPECT_EQ(Find<QLabel>(form, "NoDuplicatesPanel")->parentWidget(), Files()->viewport());
    EXPECT_EQ(Counts(), "0 groups, 0 files (0 copies to keep), 0 checked: 0 Bytes to free");

    tree.File("a/copy", "one");
    Scan();
    EXPECT_FALSE(NothingFoundShown());
}

TEST_F(ResultPageTest, RowActionsOpenTheCurrentFileOrItsFolderAndCopySelectedPaths) {
    ScanGroups();
    RecordedUrls opened;
    const auto pathOf = [&](int row) {
        return QString::fromStdString(RowOf(form.Files().Result(), row).PathBytes);
    };
    // The two open actions work on the current row, while the copy action below takes the selected
    // rows.
    Files()->setCurrentIndex(form.Files().index(2, 0));
    Find<QAction>(form, "OpenFile1")->trigger();
    Find<QAction>(form, "OpenContainingFolder1")->trigger();
    EXPECT_EQ(opened.urls,
              (std::vector<QUrl>{QUrl::fromLocalFile(pathOf(2)),
                                 QUrl::fromLocalFile(QString::fromStdString(tree.Path("a")))}));

    // Row 3 is selected before row 1, yet the paths are expected in the order of the rows, not of
    // the selection.
    auto* selection = Files()->selectionModel();
    selection->select(form.Files().index(3, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(form.Files().index(1, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Find<QAction>(form, "CopyPath1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), pathOf(1) + "\n" + pathOf(3));
}

// The desktop could not start a program for what it was asked to open.
class RefusedUrls {
public:
    // Returning false is how an opener reports that nothing could be started.
    RefusedUrls() {
        SetUrlOpener([](const QUrl&) { return false; });
    }
    // Sets an empty opener, so the refusing one does not last into other tests.
    ~RefusedUrls() { SetUrlOpener({}); }
    RefusedUrls(const RefusedUrls&) = delete;
    RefusedUrls& operator=(const RefusedUrls&) = delete;
};

// The message depends on whether the file is still there. The case that deletes it comes last,
// because the file stays gone for the cases after it.
TEST_F(ResultPageTest, AFileOrFolderThatCannotBeOpenedSaysWhy) {
    ScanGroups();
    const QString folder = QString::fromStdString(tree.Path("a"));
    const QString file = QString::fromStdString(vz::RowOf(form.Files().Result(), 0).PathBytes);
    const QString noProgram = "No program could be started to open \"%1\".";
    const QString gone = "\"%1\" cannot be opened: it is no longer there.";
    const struct {
        const char* action;
        bool fileDeleted;
        QString told;
    } cases[] = {
        {"OpenFile1", false, noProgram.arg(file)},
        {"OpenContainingFolder1", false, noProgram.arg(folder)},
        {"OpenFile1", true, gone.arg(file)},
    };
    const RefusedUrls refused;
    Files()->setCurrentIndex(form.Files().index(0, 0));
    for (const auto& c : cases) {
        // The file is deleted behind the window's back: its row stays in the list, and the action
        // has to notice by itself.
        if (c.fileDeleted) std::remove(vz::RowOf(form.Files().Result(), 0).PathBytes.c_str());
        Find<QAction>(form, c.action)->trigger();
        EXPECT_EQ(Counts(), c.told) << c.action;
    }
    EXPECT_TRUE(dialogs.informations.empty()) << "said in the status bar, not in a box";
}

// The system's removal calls; at the `cancelAt`th file gone (a replaced file goes by Unlink too)
// the user presses the progress box's Cancel, if it is up.
class CancellingOps : public LinkOps {
public:
    // Keeps a reference, so the form has to outlive this object.
    CancellingOps(QWidget& form, int cancelAt) : form_(form), cancelAt_(cancelAt) {}

    // The real call runs first and the user's look comes after it, so a press of Cancel comes too
    // late for this file. The look follows a failed call too.
    int Unlink(const FolderHandle& folder, const std::string& name,
               const std::string& path) override {
        const int error = RemovalOps::Unlink(folder, name, path);
        Removed();
        return error;
    }
    TrashResult Trash(const FolderHandle& folder, const std::string& name, const std::string& path,
                      TrashFolder& trash) override {
        const TrashResult result = RemovalOps::Trash(folder, name, path, trash);
        Removed();
        return result;
    }

    // Written on the window's thread while the removal's thread waits, and read by the test after
    // the click has returned.
    bool boxSeen = false;
    QString boxText;

private:
    // The ops run on the removal's thread; the box is looked at on the window's, as a user would.
    void Removed() {
        // Blocking makes the removal wait until the box was looked at, so a Cancel is in before
        // the next file's turn. It needs the window's event loop to be turning, and would deadlock
        // if called on the window's own thread.
        QMetaObject::invokeMethod(
            &form_, [this] { LookAtBox(); }, Qt::BlockingQueuedConnection);
    }
    void LookAtBox() {
        auto* box = form_.findChild<QProgressDialog*>("RemovalProgressDialog");
        // Files that go while no box is up are not counted, so `cancelAt` counts from the first
        // file that goes with the box showing.
        if (!box || !box->isVisible()) return;
        boxSeen = true;
        boxText = box->labelText();
        if (++removed_ >= cancelAt_) box->findChild<QPushButton*>()->click();
    }

    QWidget& form_;
    // Counts only the files that went while the box was visible.
    int cancelAt_, removed_ = 0;
};

// Each file is 6 bytes. Cancel falls in the second of four groups, which is still finished: 2
// files go, 12 bytes are freed, and the other two pairs stay with 4 rows, 2 of them checked.
TEST_F(ResultPageTest, ALongRemovalOrReplacementShowsItsProgressAndCancelStopsItBetweenGroups) {
    tree.Folder("data");
    const TrashUnderTree trash(tree.Path("data"));
    tree.Folder("a");
    // Four pairs: one checked copy in each.
    for (const char* name : {"p1", "p2", "q1", "q2", "r1", "r2", "s1", "s2"})
        tree.File(std::string("a/") + name, std::string("pair ") + name[0]);
    const struct {
        const char* button;
        QString box;
        QString news;
    } cases[] = {
        {"RemoveToolButton", "Deleting 4 checked files...",
         "Removed 2 files, 12 Bytes freed; cancelled: 2 checked files left as they were"},
        {"TrashToolButton", "Moving 4 checked files to the trash...",
         "Moved 2 files (12 Bytes) to the desktop's trash, where they can be restored; the space "
         "is freed once the trash is "
         "emptied; "
         "cancelled: 2 checked files left as they were"},
        {"HardLinkToolButton", "Replacing 4 checked files with hard links...",
         "Replaced 2 files with hard links: 4 paths now share content, 12 Bytes freed; "
         "cancelled: 2 checked files left as they were"},
    };
    AddFolder(form, dialogs, tree.Path("a"));
    form.RemovalProgressDelay = std::chrono::milliseconds(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Scan();
        ASSERT_EQ(form.Files().Count(), 8);
        // The box comes up after the first group, so Cancel is pressed during the second.
        CancellingOps cancelling(form, 1);
        // One object serves both pointers, so the same box check covers deleting, trashing and
        // linking. Both are set back after the click, before the object ends with this round.
        form.Removal = &cancelling;
        form.Linking = &cancelling;
        dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
        Click(form, c.button);
        form.Removal = &SystemRemoval();
        form.Linking = &SystemLinking();
        EXPECT_TRUE(cancelling.boxSeen);
        EXPECT_EQ(cancelling.boxText, c.box);
        EXPECT_EQ(Counts(), c.news);
        EXPECT_EQ(form.Files().Count(), 4);
        EXPECT_EQ(form.Files().Counts().checked, 2);
        for (int i = 0; i < form.Files().Count(); ++i)
            EXPECT_TRUE(Exists(vz::RowOf(form.Files().Result(), i).PathBytes))
                << vz::RowOf(form.Files().Result(), i).FileName;
        // Only the missing files are made again, so the next case finds four pairs. After hard
        // linking none is missing, as every path is kept.
        for (const char* name : {"p1", "p2", "q1", "q2", "r1", "r2", "s1", "s2"})
            if (!Exists(tree.Path(std::string("a/") + name)))
                tree.File(std::string("a/") + name, std::string("pair ") + name[0]);
    }

    // A removal over before the delay shows no box.
    form.RemovalProgressDelay = std::chrono::hours(1);
    Scan();
    // With a delay of an hour the box never shows, so `cancelAt` has no effect and all four groups
    // go.
    CancellingOps watching(form, 1);
    form.Removal = &watching;
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Click(form, "RemoveToolButton");
    form.Removal = &SystemRemoval();
    EXPECT_FALSE(watching.boxSeen);
    EXPECT_EQ(form.Files().Count(), 0);
}

// The folder list pops up a menu of its own, which holds none of them.
TEST_F(ResultPageTest, RowActionsAreOffInTheFolderListsMenu) {
    ScanGroups();
    // The row actions need a current row; without one, their state would say nothing about the
    // menus.
    Files()->setCurrentIndex(form.Files().index(0, 0));
    const char* const rowActions[] = {"OpenFile1", "OpenContainingFolder1", "CopyPath1"};
    for (const char* list : {"FolderListView", "FilesListView"}) {
        // The second letter tells the lists apart: "FilesListView" has an i there,
        // "FolderListView" an o.
        auto* menu = Find<QMenu>(form, list[1] == 'i' ? "PopupMenu" : "FolderPopupMenu");
        // The signal is emitted directly in place of a right click. The menu is checked on the
        // next line, so the handler must show it without waiting for it to close.
        emit Find<QWidget>(form, list)->customContextMenuRequested(QPoint(5, 5));
        EXPECT_TRUE(menu->isVisible()) << list;
        for (const char* action : rowActions) {
            QAction* shown = Find<QAction>(form, action);
            EXPECT_EQ(shown->isEnabled() && menu->actions().contains(shown), list[1] == 'i')
                << list << " " << action;
        }
        // The actions are switched off only while the folder list's menu is up. Once it is hidden
        // they must be on again, also for the file list's turn that follows.
        menu->hide();
        for (const char* action : rowActions)
            EXPECT_TRUE(Find<QAction>(form, action)->isEnabled()) << "after " << list;
    }
}

// The colours are read from painted pixels, so the form has to be shown and exposed first.
TEST_F(ResultPageTest, OnADarkPaletteTheSecondGroupIsATintOfTheBase) {
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ScanGroups();
    QPalette dark = Files()->palette();
    const QColor base(35, 38, 41);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    Files()->setPalette(dark);
    // A selected row would be painted in the highlight colour instead of its group's.
    Files()->clearSelection();

    const QImage image = Files()->viewport()->grab().toImage();
    for (int row = 0; row < form.Files().Count(); ++row) {
        // `visualRect` and the grabbed image both count from the viewport's corner. The pixel
        // three in from the cell's right edge, at half height, is taken as its background.
        const QRect cell = Files()->visualRect(form.Files().index(row, FilesModel::FileSizeColumn));
        const QColor shown = image.pixelColor(cell.right() - 3, cell.center().y());
        SCOPED_TRACE(row);
        // Groups with image index 0 keep the plain base colour; the rows of the others must carry
        // the tint.
        if (RowOf(form.Files().Result(), row).ImageIndex == 0) {
            EXPECT_EQ(shown, base);
            continue;
        }
        // The base has a lightness of 38, so the tint may be brighter but has to stay under 90.
        EXPECT_LT(shown.lightness(), 90) << "dark, so the light text stays readable";
        EXPECT_GT(shown.green(), base.green() + 10) << "green";
        // In the base, green is 3 above red. The gap has to grow, so merely lightening the base to
        // a grey does not pass as a green tint.
        EXPECT_GT(shown.green() - shown.red(), base.green() - base.red());
    }
}

}  // namespace
}  // namespace vz::test
