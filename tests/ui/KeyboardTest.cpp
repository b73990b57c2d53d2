/*
 * Sends real key and mouse events to the shown window and checks which command, page or widget
 * they reach. SetUp makes one folder with two pairs of equal files and waits until the window is
 * active; ScanByKeys then adds and scans that folder, which most tests of the result list need
 * first. Dialog answers are queued before the key that opens the dialog. Other tests look at
 * mnemonics, the Tab order, the place of the tool buttons and the focus after a dialog. One test
 * works inside a running scan through the form's hook.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <map>
#include <set>

#include "tests/ui/WindowDriver.h"
#include "ui/MenuCommands.h"

namespace vz::test {
namespace {

// In their order on the tool bar: the trash, which can be undone, before the permanent delete.
const char* const kToolButtons[] = {
    "AddFolderToolButton", "RemoveFolderToolButton", "ScanToolButton",     "OptionsToolButton",
    "TrashToolButton",     "RemoveToolButton",       "HardLinkToolButton", "CloneToolButton"};

// The window shown and active, as keys need it, with one folder holding two pairs.
class KeyboardTest : public WindowOnTree {
protected:
    void SetUp() override {
        tree.Folder("a");
        // The two contents have equal length but differ, so the scan finds two groups of two and
        // not one of four.
        for (const char* name : {"p1", "p2"}) tree.File(std::string("a/") + name, "pair p");
        for (const char* name : {"q1", "q2"}) tree.File(std::string("a/") + name, "pair q");
        form.resize(900, 600);
        form.show();
        form.activateWindow();
        // Keys sent before the window is active might not reach its shortcuts, so the test stops
        // here if it never becomes so.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QTableView* Folders() { return Find<QTableView>(form, "FolderListView"); }
    QTableView* Files() { return Find<QTableView>(form, "FilesListView"); }
    QTabWidget* Pages() { return Find<QTabWidget>(form, "PageControl"); }

    void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    // Insert adds the folder, F5 scans it.
    void ScanByKeys() {
        // The answer must be waiting, as Insert opens the browser at once.
        dialogs.folderAnswers.push_back(QString::fromStdString(tree.Path("a")));
        Key(Folders(), Qt::Key_Insert);
        Key(Folders(), Qt::Key_F5);
        // F5 only starts the scan, so the rows can be counted only after this wait.
        WaitForScanEnd(form);
        ASSERT_EQ(form.Files().Count(), 4);
    }

    int CheckedCount() {
        int checked = 0;
        for (int i = 0; i < form.Files().Count(); ++i)
            checked += RowOf(form.Files().Result(), i).Checked;
        return checked;
    }
};

TEST_F(KeyboardTest, InsertAddsAFolderF5ScansAndDeleteRemovesTheFolderRow) {
    ScanByKeys();
    EXPECT_EQ(FolderRows(form), QStringList{QString::fromStdString(tree.Path("a"))});
    EXPECT_EQ(Pages()->currentIndex(), 1);
    EXPECT_TRUE(Files()->hasFocus()) << "the focus follows the page, not the hidden busy panel";

    // The same key has another meaning on each page; the folder must survive it while the focus is
    // on the results.
    Key(Files(), Qt::Key_Delete);
    EXPECT_EQ(FolderRows(form).size(), 1) << "Delete on the result list is not Remove Folder";
    Pages()->setCurrentIndex(0);
    Folders()->setFocus();
    // Setting the current index also selects the row, and the remove command needs a selected row.
    Folders()->setCurrentIndex(Folders()->model()->index(0, 0));
    Key(Folders(), Qt::Key_Delete);
    EXPECT_TRUE(FolderRows(form).isEmpty());
}

TEST_F(KeyboardTest, CtrlAInTheFolderListNeitherJumpsPagesNorChecksRows) {
    ScanByKeys();
    // A scan checks rows by itself, so the marks are cleared first; the count of 0 below then
    // shows that Ctrl+A checked nothing.
    Find<QAction>(form, "UncheckAll1")->trigger();
    Pages()->setCurrentIndex(0);
    Folders()->setFocus();
    Key(Folders(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Pages()->currentIndex(), 0);
    EXPECT_EQ(CheckedCount(), 0);

    Pages()->setCurrentIndex(1);
    Files()->setFocus();
    Key(Files(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(CheckedCount(), 4);
}

// The folder moves have theirs in the folder list (FolderOrderTest), the others here.
TEST_F(KeyboardTest, EveryPopupCommandHasAKeyThatWorksInTheResultList) {
    ScanByKeys();
    Files()->setFocus();
    const std::map<QString, QKeySequence> keys = {
        {"ScanOptions1", QKeySequence("Ctrl+O")},
        {"CheckAll1", QKeySequence("Ctrl+A")},
        {"UncheckAll1", QKeySequence("Ctrl+Shift+A")},
        {"SmartSelect1", QKeySequence("Ctrl+R")},
        {"CheckSelected1", QKeySequence("+")},
        {"UncheckSelected1", QKeySequence("-")},
        {"InvertMarks1", QKeySequence("*")},
        {"SortBySpaceToFree1", QKeySequence("Ctrl+B")},
        {"KeepOldest1", QKeySequence("Ctrl+1")},
        {"KeepNewest1", QKeySequence("Ctrl+2")},
        {"KeepShortestPath1", QKeySequence("Ctrl+3")},
        {"KeepByFolderOrder1", QKeySequence("Ctrl+4")},
        {"KeepPriorities1", QKeySequence("Ctrl+5")},
        {"CheckInFolder1", QKeySequence("Ctrl+H")},
        {"UncheckInFolder1", QKeySequence("Ctrl+Shift+H")},
        {"OpenFile1", QKeySequence(Qt::Key_Return)},
        {"OpenContainingFolder1", QKeySequence("Ctrl+Return")},
        {"CopyPath1", QKeySequence("Ctrl+C")},
        {"ExportList1", QKeySequence("Ctrl+S")},
        {"SkippedFiles1", QKeySequence("Ctrl+K")},
        {"MoveToTrash1", QKeySequence(Qt::Key_Delete)},
        {"DeleteDuplicateFiles1", QKeySequence("Shift+Del")},
        {"ReplaceWithHardLinks1", QKeySequence("Ctrl+L")},
        {"ReplaceWithClones1", QKeySequence("Ctrl+Shift+L")},
        {"UndoLastCleanup1", QKeySequence("Ctrl+Z")},
        {"CleanupHistory1", QKeySequence("Ctrl+J")}};
    // The pop-up menu also holds the two folder moves. They join the table for the check of the
    // menu but stay out of the key presses, which go to the result list.
    std::map<QString, QKeySequence> everyKey = {{"MoveUp1", QKeySequence("Alt+Up")},
                                                {"MoveDown1", QKeySequence("Alt+Down")}};
    everyKey.insert(keys.begin(), keys.end());
    // A command added to the menu without a line in the table stops the test here, before the
    // missing entry is read.
    for (QAction* action : MenuCommands(Find<QMenu>(form, "PopupMenu"))) {
        const auto key = everyKey.find(action->objectName());
        ASSERT_NE(key, everyKey.end()) << action->objectName().toStdString();
        EXPECT_TRUE(action->shortcuts().contains(key->second))
            << action->objectName().toStdString();
    }
    RecordedUrls opened;
    // The map runs in the order of the action names, not as written above, and the commands really
    // run, deletions included. So the loop checks only that the action was triggered, not what it
    // did to the rows.
    for (const auto& [name, key] : keys) {
        QSignalSpy triggered(Find<QAction>(form, name.toLatin1().constData()), &QAction::triggered);
        QTest::keySequence(Files(), key);
        // When two active shortcuts share a key, Qt triggers neither action, so a clash shows as a
        // count of 0.
        EXPECT_EQ(triggered.count(), 1) << name.toStdString();
    }
    EXPECT_EQ(opened.urls.size(), 2u) << "Enter opens the file, Ctrl+Enter its folder";
}

// Rows may stand in the list while a scan runs; neither a pop-up item, nor its key, nor a
// tool button removes one until the scan is over.
TEST_F(KeyboardTest, WhileAScanRunsNothingRemovesOrTrashesAFile) {
    // This folder is not scanned. Its files are real, so a removal through the rows added below
    // would be seen on disk.
    tree.Folder("b");
    for (const char* name : {"1", "2"}) tree.File(std::string("b/") + name, "pair b");
    const char* const removers[] = {"MoveToTrash1", "DeleteDuplicateFiles1"};
    std::vector<bool> enabledDuring;
    bool asked = false;
    form.SetFileShownHook([&](const std::string&) {
        // The hook can run for several files; the filled vector makes the steps below run only for
        // the first.
        if (!enabledDuring.empty()) return;
        form.Files().Result().StartGroup(7);
        for (const char* name : {"1", "2"}) {
            ResultFile file;
            file.name = name;
            // One row of the pair is checked, so a remover that did run would have something to
            // take.
            file.checked = std::string(name) == "2";
            form.Files().Result().AddFile(tree.Path("b/"), file);
        }
        form.Files().Flush();
        for (const char* name : removers)
            enabledDuring.push_back(Find<QAction>(form, name)->isEnabled());
        Files()->setFocus();
        // Ready answers of Yes mean that a command which did ask would go ahead, so a refusal by
        // the fake dialog cannot hide it.
        dialogs.confirmAnswers.assign(4, ConfirmAnswer::Yes);
        Key(Files(), Qt::Key_Delete);
        Key(Files(), Qt::Key_Delete, Qt::ShiftModifier);
        // Triggering a disabled action does nothing. The two direct calls after this go round the
        // actions, so the handlers themselves have to refuse while the scan runs.
        for (const char* name : removers) Find<QAction>(form, name)->trigger();
        form.MoveToTrash1Click();
        form.RemoveToolButtonClick();
        asked = !dialogs.confirmations.empty() || !dialogs.informations.empty();
    });
    // The keys are sent here one by one because ScanByKeys expects exactly four rows, and the hook
    // adds rows of its own.
    dialogs.folderAnswers.push_back(QString::fromStdString(tree.Path("a")));
    Key(Folders(), Qt::Key_Insert);
    Key(Folders(), Qt::Key_F5);
    WaitForScanEnd(form);
    // Two entries also prove that the hook was reached; had it not been, the vector would be empty
    // and the checks below would mean nothing.
    EXPECT_EQ(enabledDuring, std::vector<bool>(2, false));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(Exists(tree.Path("b/2")));
    // The same actions must come back once the scan has ended.
    for (const char* name : removers) EXPECT_TRUE(Find<QAction>(form, name)->isEnabled()) << name;
}

TEST_F(KeyboardTest, EnterAndDoubleClickOpenTheFileCtrlCCopiesItsPath) {
    ScanByKeys();
    RecordedUrls opened;
    Files()->setFocus();
    const QModelIndex row1 = form.Files().index(1, FilesModel::FolderNameColumn);
    Files()->setCurrentIndex(row1);
    const QString path = QString::fromStdString(RowOf(form.Files().Result(), 1).PathBytes);
    Key(Files(), Qt::Key_Return);
    // Return is the main key and Enter the one on the number pad; both must open the file.
    Key(Files(), Qt::Key_Enter);
    // A double click as the system delivers it: a click, then a press that is the second.
    const QPoint onRow1 = Files()->visualRect(row1).center();
    QTest::mouseClick(Files()->viewport(), Qt::LeftButton, {}, onRow1);
    QTest::mouseDClick(Files()->viewport(), Qt::LeftButton, {}, onRow1);
    // Three openings come from Return, Enter and the double click. The single click before it must
    // not add a fourth.
    EXPECT_EQ(opened.urls, std::vector<QUrl>(3, QUrl::fromLocalFile(path)));
    Key(Files(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), path);
}

TEST_F(KeyboardTest, EveryCommandHasAMnemonicUniqueInItsPlace) {
    // The tool buttons, the page tabs and the cancel button share one window, so their letters
    // must differ among one another.
    std::vector<QString> window;
    for (const char* name : kToolButtons) window.push_back(Find<QToolButton>(form, name)->text());
    for (int page = 0; page < Pages()->count(); ++page) window.push_back(Pages()->tabText(page));
    window.push_back(Find<QAbstractButton>(form, "CancelButton")->text());
    // Each menu level is a place of its own: a sub-menu's letters only count inside it.
    std::vector<QString> menu, keepMenu, folderMenu;
    for (QAction* action : Find<QMenu>(form, "PopupMenu")->actions())
        if (!action->isSeparator()) menu.push_back(action->text());
    for (QAction* action : Find<QMenu>(form, "KeepMenu")->actions())
        if (!action->isSeparator()) keepMenu.push_back(action->text());
    for (QAction* action : Find<QMenu>(form, "FolderPopupMenu")->actions())
        if (!action->isSeparator()) folderMenu.push_back(action->text());
    for (const auto& texts : {window, menu, keepMenu, folderMenu}) {
        std::set<QString> letters;
        for (const QString& text : texts) {
            // The text "&Add" gives Alt+A; a text without a marked letter gives an empty sequence.
            const QKeySequence mnemonic = QKeySequence::mnemonic(text);
            EXPECT_FALSE(mnemonic.isEmpty()) << text.toStdString();
            // The set refuses a letter it already holds, so the second text using it is the one
            // reported.
            EXPECT_TRUE(letters.insert(mnemonic.toString()).second) << text.toStdString();
        }
    }
    Key(&form, Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(Pages()->currentIndex(), 1);
    // The browser that Alt+A opens is answered as cancelled, so the list stays empty and only the
    // opening is checked.
    dialogs.folderAnswers.push_back(std::nullopt);
    Key(&form, Qt::Key_A, Qt::AltModifier);  // the button shows its press, then clicks
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.browsedFrom.size() == 1; }))
        << "Alt+A is Add Folder";
}

TEST_F(KeyboardTest, TabReachesOnlyVisibleControls) {
    for (int page : {0, 1}) {
        Pages()->setCurrentIndex(page);
        (page == 0 ? Folders() : Files())->setFocus();
        for (int press = 0; press < 4; ++press) {
            // Each press goes to the widget that has the focus now, so the presses walk along the
            // chain and do not repeat its first step.
            Key(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_TRUE(QApplication::focusWidget()->isVisible())
                << QApplication::focusWidget()->objectName().toStdString();
        }
    }
}

TEST_F(KeyboardTest, ANarrowWindowKeepsEveryToolButtonInSight) {
    form.resize(320, 400);
    // The layout follows the resize through events, so they get a moment to run before positions
    // are read.
    QTest::qWait(20);
    const QRect bar = Find<QWidget>(form, "ToolBar")->rect();
    for (const char* name : kToolButtons) {
        auto* button = Find<QToolButton>(form, name);
        EXPECT_TRUE(button->isVisible()) << name;
        // The bar's rectangle is in its own coordinates and a button's geometry is in those of its
        // parent, so the two compare directly as long as the buttons are children of the bar.
        EXPECT_TRUE(bar.contains(button->geometry())) << name;
    }
}

// Left to right, and on from the left of the next row where the window is too narrow.
TEST_F(KeyboardTest, ToolButtonsStandLeftToRightInTheirOrder) {
    QTest::qWait(20);
    // This start value lies before any position in the bar, so the first button passes.
    std::pair<int, int> before{-1, -1};
    for (const char* name : kToolButtons) {
        const QRect at = Find<QToolButton>(form, name)->geometry();
        // Pairs compare by their first part and then by their second, so a button further down
        // counts as later even if it is further left: {0, 200} comes before {30, 0}. Buttons in
        // one row need the same top for this to hold.
        const std::pair<int, int> rowAndLeft{at.top(), at.left()};
        EXPECT_GT(rowAndLeft, before) << name;
        before = rowAndLeft;
    }
}

TEST_F(KeyboardTest, TheFocusComesBackToTheListAfterADialogTookIt) {
    AddFolder(form, dialogs, tree.Path("a"));
    // Without a selection the remove button has to show its message, which plays the part of the
    // dialog here.
    Folders()->clearSelection();
    Folders()->clearFocus();  // as a dialog may leave it
    // The window must really have no focus widget, or the last check could pass without the focus
    // having been given back.
    ASSERT_EQ(form.focusWidget(), nullptr);
    Click(form, "RemoveFolderToolButton");  // asks for a row to remove
    EXPECT_EQ(dialogs.informations.size(), 1u);
    EXPECT_TRUE(Folders()->hasFocus());
}

}  // namespace
}  // namespace vz::test
