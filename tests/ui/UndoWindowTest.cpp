// The window's clean-ups are journaled and put back by Ctrl+Z and by the history's Undo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <ctime>
#include <string>
#include <vector>

#include "tests/ui/WindowDriver.h"
#include "ui/FilesModel.h"
#include "ui/HistoryDialog.h"

namespace vz::test {
namespace {

// Two pairs of copies scanned in a/, with the journals in the test's own folder; the scan
// checks the second copy of each pair.
class UndoWindowTest : public WindowOnTree {
protected:
    UndoWindowTest() : oldState_(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(tree.Path("state")));
        tree.Folder("a");
        for (const char* name : {"p1", "p2"}) tree.File(std::string("a/") + name, "pair p");
        for (const char* name : {"q1", "q2"}) tree.File(std::string("a/") + name, "pair q bytes");
        form.resize(900, 600);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        AddFolder(form, dialogs, tree.Path("a"));
        Click(form, "ScanToolButton");
        EXPECT_EQ(form.Files().Count(), 4);
    }
    ~UndoWindowTest() override { qputenv("XDG_STATE_HOME", oldState_); }

    void DeleteChecked() {
        dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
        Click(form, "RemoveToolButton");
        ASSERT_FALSE(Exists(tree.Path("a/p2")));
        ASSERT_FALSE(Exists(tree.Path("a/q2")));
    }

    QString Status() { return Find<QLabel>(form, "CountsPanel")->text(); }
    QString StatusTip() { return Find<QLabel>(form, "CountsPanel")->toolTip(); }

    QByteArray oldState_;
};

TEST_F(UndoWindowTest, ControlZPutsTheDeletedFilesBackWithTheirBytesAndSaysHowMany) {
    DeleteChecked();
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadText(tree.Path("a/p2")), "pair p");
    EXPECT_EQ(ReadText(tree.Path("a/q2")), "pair q bytes");
    EXPECT_EQ(Status(), QStringLiteral("Undo: 2 files back, 0 left as they are"));
    EXPECT_EQ(ShownFileNames(form), (std::vector<std::string>{"p1", "p2", "q1", "q2"}));
    // The undo is journaled; the clean-up it undid is not the last one left to undo.
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Status(), QStringLiteral("No clean-up is left to undo"));
}

TEST_F(UndoWindowTest, APathTakenMeanwhileIsLeftAsItIsWithTheReason) {
    DeleteChecked();
    WriteText(tree.Path("a/q2"), "someone else's");
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadText(tree.Path("a/p2")), "pair p");
    EXPECT_EQ(ReadText(tree.Path("a/q2")), "someone else's");
    EXPECT_EQ(Status(), QStringLiteral("Undo: 1 file back, 1 left as they are (see the tool tip)"));
    EXPECT_TRUE(StatusTip().startsWith(QString::fromStdString(tree.Path("a/q2") + ": ")))
        << StatusTip().toStdString();
    EXPECT_EQ(ShownFileNames(form), (std::vector<std::string>{"p1", "p2"})) << "q2 is not back";
}

// The rows of the files that came back are listed again, unchecked: in their group when a
// copy of it is still listed, else with their copy as a group of their own. A removal takes
// them again from the list as it is now.
TEST_F(UndoWindowTest, TheRowsOfTheFilesPutBackAreListedAgainUnchecked) {
    tree.File("a/p3", "pair p");
    Click(form, "ScanToolButton");
    ASSERT_EQ(ShownFileNames(form), (std::vector<std::string>{"p1", "p2", "p3", "q1", "q2"}));
    form.Files().SetChecked(2, false);
    DeleteChecked();
    ASSERT_EQ(ShownFileNames(form), (std::vector<std::string>{"p1", "p3"}));
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ShownFileNames(form), (std::vector<std::string>{"p1", "p3", "p2", "q1", "q2"}));
    EXPECT_EQ(form.Files().Counts().checked, 0);
    EXPECT_EQ(form.Files().Result().groups.size(), 2u);

    form.Files().SetChecked(2, true);
    form.Files().SetChecked(4, true);
    DeleteChecked();
    EXPECT_EQ(ShownFileNames(form), (std::vector<std::string>{"p1", "p3"}));
}

TEST_F(UndoWindowTest, TheHistoryListsTheCleanUpAndItsUndoPutsItBack) {
    DeleteChecked();
    QStringList whats, files, states, afterUndo;
    int undoButtons = 0;
    dialogs.showModal = [&](QDialog& dialog) {
        auto* table = Find<QTableWidget>(dialog, "HistoryTable");
        for (int row = 0; row < table->rowCount(); ++row) {
            whats << table->item(row, 1)->text();
            files << table->item(row, 2)->text();
            states << table->item(row, 5)->text();
        }
        const QList<QPushButton*> buttons = table->findChildren<QPushButton*>();
        undoButtons = static_cast<int>(buttons.size());
        if (!buttons.isEmpty()) buttons.front()->click();
        QTest::qWait(10);  // the table is read again once the click is over
        for (int row = 0; row < table->rowCount(); ++row) afterUndo << table->item(row, 1)->text();
        return static_cast<int>(QDialog::Accepted);
    };
    Find<QAction>(form, "CleanupHistory1")->trigger();
    EXPECT_EQ(whats, QStringList{"remove"});
    EXPECT_EQ(files, QStringList{"2"});
    EXPECT_EQ(states, QStringList{"not undone"});
    EXPECT_EQ(undoButtons, 1);
    ASSERT_EQ(afterUndo.size(), 2);
    EXPECT_TRUE(afterUndo.front().startsWith(QStringLiteral("undo of ")))
        << afterUndo.front().toStdString();
    EXPECT_EQ(ReadText(tree.Path("a/p2")), "pair p");
    EXPECT_EQ(ReadText(tree.Path("a/q2")), "pair q bytes");
    EXPECT_EQ(Status(), QStringLiteral("Undo: 2 files back, 0 left as they are"));
}

// Ordered by size, the largest first: q's group comes back whole before p's, still listed.
TEST_F(UndoWindowTest, RowsPutBackKeepTheOrderTheListWasGiven) {
    tree.File("a/p3", "pair p");
    Click(form, "ScanToolButton");
    form.FilesHeaderClick(FilesModel::FileSizeColumn);
    ASSERT_EQ(ShownFileNames(form), (std::vector<std::string>{"q1", "q2", "p1", "p2", "p3"}));
    form.Files().SetChecked(4, false);
    DeleteChecked();
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ShownFileNames(form), (std::vector<std::string>{"q1", "q2", "p1", "p3", "p2"}));
}

// x and y listed too; y/sub/g goes and leaves y/sub and y empty, but y is a listed folder.
TEST_F(UndoWindowTest, FoldersLeftEmptyGoUpToTheListedOnesAndComeBack) {
    for (const char* folder : {"x", "y", "y/sub"}) tree.Folder(folder);
    tree.File("x/f", "pair r");
    tree.File("y/sub/g", "pair r");
    for (const char* folder : {"x", "y"}) AddFolder(form, dialogs, tree.Path(folder));
    Click(form, "ScanToolButton");
    ASSERT_EQ(form.Files().Count(), 6);
    form.Settings.PruneEmpty = true;
    DeleteChecked();
    EXPECT_TRUE(Exists(tree.Path("x/f")));
    EXPECT_FALSE(Exists(tree.Path("y/sub")));
    EXPECT_TRUE(Exists(tree.Path("y")));
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadText(tree.Path("y/sub/g")), "pair r");
}

// Scan Options' "Undo for" number of days is how long the window keeps a journal.
TEST_F(UndoWindowTest, JournalsOlderThanTheDaysOfTheOptionsArePruned) {
    tree.Folder("state");
    tree.Folder("state/vevizodav");
    const std::string old = tree.Path("state/vevizodav/20200101-000000-000000-0000.journal");
    WriteText(old, "vevizodav-journal\t1\n");
    const struct timespec tenDaysAgo = {time(nullptr) - 10 * 86400, 0};
    const struct timespec times[2] = {tenDaysAgo, tenDaysAgo};
    ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    form.Settings.KeepJournalDays = 30;
    DeleteChecked();
    EXPECT_TRUE(Exists(old));
    form.Settings.KeepJournalDays = 5;
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Exists(old));
}

}  // namespace
}  // namespace vz::test
