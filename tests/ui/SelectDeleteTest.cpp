/*
 * Drives the window's selection, removal and options commands through widgets and actions looked
 * up by name, then checks row marks, files on disk, saved settings and the questions put to the
 * user. A test fills a folder tree, scans it, changes marks or options, and issues a command. The
 * form, the tree and the scripted dialogs are shared state of the fixture. Answers are queued, or
 * the showModal hook set, before the command that opens the dialog, because the answer is needed
 * while the command runs. Two aliases of one fixture split the tests into suites for deletion and
 * for options.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "removal/FileRemoval.h"
#include "settings/OptionDateTime.h"
#include "settings/OptionUnit.h"
#include "settings/SettingsFile.h"
#include "support/RefusingOps.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

// Compared character for character with what the window asks before a permanent delete, so its
// wording has to match the window's text exactly. A move to the trash asks a different question.
const QString kConfirmation = QStringLiteral("Do you sure to remove these selected files?");
// Shown as an information, not as a question, when the removal handler runs with no row checked.
const QString kNothingChecked = QStringLiteral("Please select some clone files to remove.");

// Copies the settings into a tuple so that two of them can be compared with EXPECT_EQ. A setting
// left out of this list goes unnoticed in every comparison made through it.
auto Fields(const ScanSettings& s) {
    return std::make_tuple(s.SubDir, s.FileDate, s.FileSize, s.DateFrom, s.DateTo, s.SizeMin,
                           s.SizeMax, s.ReadAll);
}

class WindowWithOptions : public WindowOnTree {
protected:
    // The form reaches the options dialog through this pointer. It is set in the constructor body,
    // after the optionDlg member has been built.
    WindowWithOptions() { form.OptionDlg = &optionDlg; }

    // Expects folder a and its files to exist already. It adds the folder to the list as well as
    // scanning, so a test that scans a second time clicks ScanToolButton itself.
    void Scan() {
        AddFolder(form, dialogs, tree.Path("a"));
        Click(form, "ScanToolButton");
    }

    // Groups of three, two and two copies, and a file with no copy.
    void ScanGroups() {
        // File sizes are 4 bytes for x, 5 for y and 6 for z, which other tests rely on: with the
        // first row of each group unchecked, 2 * 4 + 5 + 6 = 19 bytes are marked.
        tree.Folder("a");
        for (const char* name : {"x1", "x2", "x3"}) tree.File(std::string("a/") + name, "xxxx");
        for (const char* name : {"y1", "y2"}) tree.File(std::string("a/") + name, "yyyyy");
        for (const char* name : {"z1", "z2"}) tree.File(std::string("a/") + name, "zzzzzz");
        tree.File("a/single", "no copy");
        Scan();
        // 3 + 2 + 2 rows, without a/single. A failed ASSERT returns from this helper alone; the
        // calling test goes on.
        ASSERT_EQ(form.Files().Count(), 7);
    }

    // In row order, so two results can be compared as long as no row was added, removed or moved
    // in between.
    std::vector<bool> Marks() {
        std::vector<bool> marks;
        for (int i = 0; i < form.Files().Count(); ++i)
            marks.push_back(vz::RowOf(form.Files().Result(), i).Checked);
        return marks;
    }

    // Works out the expected marks from group numbers alone, so tests need not know which group or
    // copy comes first. It relies on the rows of a group being adjacent: groups 1 1 1 2 2 3 3 give
    // false, true, true, false, true, false, true. The test i > 0 keeps row 0 from looking at a
    // row before it.
    std::vector<bool> FirstOfEachGroupUnchecked() {
        std::vector<bool> marks;
        for (int i = 0; i < form.Files().Count(); ++i)
            marks.push_back(i > 0 && vz::RowOf(form.Files().Result(), i).Group ==
                                         vz::RowOf(form.Files().Result(), i - 1).Group);
        return marks;
    }

    // As a click on the row's check box does.
    void Mark(int row, bool checked) {
        // Goes through the model's setData with the check state role, so whatever the model does
        // on a change of mark happens here too.
        form.Files().setData(form.Files().index(row, FilesModel::FileNameColumn),
                             checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    // Gives -1 when no row has the name, so a caller that is unsure checks before indexing. This
    // member hides the namespace function of the same name, hence the vz:: prefix on the calls
    // that fetch a row.
    int RowOf(const std::string& name) {
        for (int i = 0; i < form.Files().Count(); ++i)
            if (vz::RowOf(form.Files().Result(), i).FileName == name) return i;
        return -1;
    }

    // A set, because tests compare which files are listed and not their order.
    std::set<std::string> RowNames() {
        const std::vector<std::string> names = ShownFileNames(form);
        return {names.begin(), names.end()};
    }

    // The answer is queued before the click, since the question comes up while the click is
    // handled. A call that leads to no question would leave its answer in the queue for the next
    // one.
    void Delete(ConfirmAnswer answer) {
        dialogs.confirmAnswers.push_back(answer);
        Click(form, "RemoveToolButton");
    }

    QWidget* CurrentPage() { return Find<QTabWidget>(form, "PageControl")->currentWidget(); }
    QWidget* FilesPage() { return Find<QWidget>(form, "TabSheet2"); }
    // Leaves the files page, so that a later check of the current page proves that the command
    // itself switched to it.
    void ShowFoldersPage() {
        Find<QTabWidget>(form, "PageControl")->setCurrentWidget(Find<QWidget>(form, "TabSheet1"));
    }

    // The form is inherited, so it is built before this dialog and still exists when the dialog is
    // destroyed.
    TOptionDlg optionDlg{&form};
};

using SelectDeleteTest = WindowWithOptions;

TEST_F(SelectDeleteTest, BulkMarksOverrideManualOnesAndSmartSelectRestoresTheScansMarks) {
    ScanGroups();
    // Valid for the whole test, because the commands below change marks but neither rows nor
    // groups.
    const std::vector<bool> smart = FirstOfEachGroupUnchecked();
    EXPECT_EQ(Marks(), smart);
    const struct {
        const char* action;
        std::vector<bool> marks;
    } steps[] = {{"CheckAll1", std::vector<bool>(7, true)},
                 {"UncheckAll1", std::vector<bool>(7, false)},
                 {"SmartSelect1", smart}};
    // The steps run in order, each on the marks left by the one before it.
    for (const auto& step : steps) {
        // Two manual changes before each command give it something to override. Row 0 starts
        // unchecked before CheckAll1 and is flipped to checked; before SmartSelect1 all rows are
        // unchecked, so rows 0 and 4 become checked and row 0 has to be cleared again.
        Mark(0, !vz::RowOf(form.Files().Result(), 0).Checked);
        Mark(4, !vz::RowOf(form.Files().Result(), 4).Checked);
        ShowFoldersPage();
        Find<QAction>(form, step.action)->trigger();
        EXPECT_EQ(CurrentPage(), FilesPage()) << step.action;
        EXPECT_EQ(Marks(), step.marks) << step.action;
    }
}

TEST_F(SelectDeleteTest, SmartSelectAfterDeletionKeepsTheFirstRemainingRowOfEachGroup) {
    ScanGroups();
    Find<QAction>(form, "UncheckAll1")->trigger();
    Mark(0, true);  // the first of its group
    Delete(ConfirmAnswer::Yes);
    // Six rows also show that row 0 belonged to the group of three. Deleting from a pair would
    // have taken the last copy's row out of the list too, leaving five.
    ASSERT_EQ(form.Files().Count(), 6);
    Find<QAction>(form, "SmartSelect1")->trigger();
    // The expectation is computed anew from the remaining rows: what was the second copy now comes
    // first in its group and has to be the unchecked one.
    EXPECT_EQ(Marks(), FirstOfEachGroupUnchecked());
    EXPECT_FALSE(vz::RowOf(form.Files().Result(), 0).Checked);
}

TEST_F(SelectDeleteTest, SmartSelectKeepsTheCopyItsToolTipNames) {
    EXPECT_EQ(Find<QAction>(form, "SmartSelect1")->toolTip(),
              "Keeps the first file of each group: a protected copy, then the one under the "
              "folder highest in the folder list, in no hidden folder, without a copy mark such "
              "as (copy) or (1), then the first by path in byte order; checks the others");
    // QMenu hides the tool tips of its actions by default, so the text checked above would not
    // appear in the menu without this property.
    EXPECT_TRUE(Find<QMenu>(form, "PopupMenu")->toolTipsVisible());
    for (const char* folder : {"b", "a", "b/sub"}) tree.Folder(folder);
    // All four are copies of each other. Folder b is added before a, so a/0 loses although its
    // path sorts first. Among the files under b, byte order puts b/m before b/sub/1 and b/z, so
    // b/m is the one kept.
    for (const char* file : {"a/0", "b/sub/1", "b/z", "b/m"}) tree.File(file, "copy");
    AddFolder(form, dialogs, tree.Path("b"));
    AddFolder(form, dialogs, tree.Path("a"));
    Click(form, "ScanToolButton");
    // Checking everything first wipes the scan's own marks, so the unchecked row found below is
    // the work of SmartSelect1.
    Find<QAction>(form, "CheckAll1")->trigger();
    Find<QAction>(form, "SmartSelect1")->trigger();
    ASSERT_EQ(form.Files().Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vz::RowOf(form.Files().Result(), i).Checked,
                  vz::RowOf(form.Files().Result(), i).PathBytes != tree.Path("b/m"))
            << vz::RowOf(form.Files().Result(), i).PathBytes;
}

TEST_F(SelectDeleteTest, OnlyYesDeletesAndEachDeletedFileLeavesTheList) {
    ScanGroups();
    // A second copy of x left unchecked keeps its group in the list after the deletion.
    for (int i = 0; i < form.Files().Count(); ++i)
        if (vz::RowOf(form.Files().Result(), i).FileName[0] == 'x' &&
            vz::RowOf(form.Files().Result(), i).Checked) {
            // The scan checked two of the three x files. Clearing one leaves two unchecked and one
            // checked, and the loop stops so that the last one stays marked.
            Mark(i, false);
            break;
        }
    const std::set<std::string> all = RowNames();
    // Names are noted before anything is deleted, because row numbers shift afterwards. checked
    // ends up with one x, one y and one z; unchecked with two x, one y and one z.
    std::set<std::string> checked, unchecked, uncheckedX;
    for (int i = 0; i < form.Files().Count(); ++i)
        (vz::RowOf(form.Files().Result(), i).Checked ? checked : unchecked)
            .insert(vz::RowOf(form.Files().Result(), i).FileName);
    for (const std::string& name : unchecked)
        if (name[0] == 'x') uncheckedX.insert(name);
    ASSERT_EQ(uncheckedX.size(), 2u);

    ShowFoldersPage();
    Delete(ConfirmAnswer::No);
    // The command shows the files page before asking, so the user sees the marked rows even when
    // the answer is No.
    EXPECT_EQ(CurrentPage(), FilesPage());
    Delete(ConfirmAnswer::Cancel);
    // Two entries: No and Cancel each followed one question, and neither led to a second.
    EXPECT_EQ(dialogs.confirmations, std::vector<QString>(2, kConfirmation));
    EXPECT_EQ(RowNames(), all);
    for (const std::string& name : all) EXPECT_TRUE(Exists(tree.Path("a/" + name))) << name;

    // The candidate records went once grouped: the rows hold what removal checks.
    EXPECT_EQ(form.Lists.Count(), 0u);
    Delete(ConfirmAnswer::Yes);
    // y and z are down to one copy each: their rows leave the list, their files stay.
    EXPECT_EQ(RowNames(), uncheckedX);
    // Both remaining x rows were unchecked before the deletion and must not pick up a mark from
    // it.
    EXPECT_EQ(Marks(), std::vector<bool>(2, false));
    for (const std::string& name : checked) EXPECT_FALSE(Exists(tree.Path("a/" + name))) << name;
    for (const std::string& name : unchecked) EXPECT_TRUE(Exists(tree.Path("a/" + name))) << name;
    EXPECT_TRUE(Exists(tree.Path("a/single")));
    EXPECT_TRUE(dialogs.informations.empty());

    // With nothing checked the commands are off; the handler itself still asks to select.
    for (const char* off : {"RemoveToolButton", "TrashToolButton"})
        EXPECT_FALSE(Find<QWidget>(form, off)->isEnabled()) << off;
    for (const char* off : {"DeleteDuplicateFiles1", "MoveToTrash1"})
        EXPECT_FALSE(Find<QAction>(form, off)->isEnabled()) << off;
    // Called directly, because a disabled button does not react to a click.
    form.RemoveToolButtonClick();
    EXPECT_EQ(dialogs.informations, std::vector<QString>{kNothingChecked});
    // The three questions so far were answered No, Cancel and Yes. The call with nothing checked
    // added an information and no question.
    EXPECT_EQ(dialogs.confirmations.size(), 3u);

    // Both remaining copies get checked, so this deletion removes the whole group and empties the
    // list.
    Find<QAction>(form, "CheckAll1")->trigger();
    Delete(ConfirmAnswer::Yes);
    EXPECT_EQ(form.Files().Count(), 0);
    for (const std::string& name : uncheckedX) EXPECT_FALSE(Exists(tree.Path("a/" + name))) << name;
    Click(form, "RemoveToolButton");  // no rows: nothing is asked or shown
    EXPECT_EQ(dialogs.informations.size(), 1u);
    EXPECT_EQ(dialogs.confirmations.size(), 4u);
}

TEST_F(SelectDeleteTest, TheSelectedRowStaysSelectedWhenOtherRowsAreDeleted) {
    ScanGroups();
    auto* view = Find<QTableView>(form, "FilesListView");
    const int kept = form.Files().Count() - 1;
    // The last row is never the first of its group, so the scan checked it. Unchecking it leaves
    // its group with two unchecked copies, and the group therefore stays in the list.
    Mark(kept, false);
    view->selectRow(kept);
    // The row number changes when rows above it are deleted, so the file is recognised by name.
    const std::string name = vz::RowOf(form.Files().Result(), kept).FileName;

    Delete(ConfirmAnswer::Yes);
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(vz::RowOf(form.Files().Result(), selected.front().row()).FileName, name);
    // Selection and current index are separate in Qt; keyboard moves start from the current index,
    // so it has to follow the file as well.
    EXPECT_EQ(view->currentIndex().row(), selected.front().row());
    // A view whose updates stayed disabled after the removal would no longer repaint.
    EXPECT_TRUE(view->updatesEnabled());
}

TEST_F(SelectDeleteTest, FilesNoLongerAsScannedKeepTheirRowsCheckedAndTheOthersGo) {
    ScanGroups();
    Find<QAction>(form, "CheckAll1")->trigger();
    // Takes the place of the real file operations, so that removing a/x2 fails while the other
    // files are handled as usual.
    RefusingOps refusing(tree.Path("a/x2"));
    form.Removal = &refusing;
    ASSERT_EQ(unlink(tree.Path("a/y1").c_str()), 0);  // deleted by another program
    tree.File("a/z1", "ZZZZZZ");                      // same size, new content
    // The new content has the same six bytes in length, so size cannot reveal the change. A date
    // in 2001 makes the modification time differ as well, even if the rewrite falls within the
    // same clock tick as the first write.
    tree.SetModified("a/z1", LocalInstant(2001, 2, 3, 4, 5, 6));
    // The file has to go first, because a folder cannot be created under a name that is taken.
    ASSERT_EQ(unlink(tree.Path("a/x3").c_str()), 0);  // now a folder of that name
    tree.Folder("a/x3");

    Delete(ConfirmAnswer::Yes);
    // Four rows stay for four reasons: x2 was refused, y1 is missing, z1 has changed and x3 is a
    // folder. The other three files are deleted and their rows go.
    EXPECT_EQ(RowNames(), (std::set<std::string>{"x2", "y1", "z1", "x3"}));
    EXPECT_EQ(Marks(), std::vector<bool>(4, true));
    // y1 is absent from both lists: its row stays, yet its file was already gone before the
    // command.
    for (const char* kept : {"a/x2", "a/z1", "a/x3"}) EXPECT_TRUE(Exists(tree.Path(kept))) << kept;
    for (const char* gone : {"a/x1", "a/y2", "a/z2"}) EXPECT_FALSE(Exists(tree.Path(gone))) << gone;
}

TEST_F(SelectDeleteTest, TheQuestionSaysHowMuchGoesAndDefaultsToNoWhenNoCopyWouldBeLeft) {
    ScanGroups();
    Delete(ConfirmAnswer::No);
    ASSERT_EQ(dialogs.confirmations.size(), 1u);
    EXPECT_EQ(dialogs.confirmations[0], kConfirmation);
    // Details are stored in step with the questions, so index 0 belongs to the first. The scan
    // checked two x files of 4 bytes, one y of 5 and one z of 6, which makes 4 files and 19 bytes.
    EXPECT_EQ(dialogs.confirmationDetails[0],
              QStringLiteral("4 files (19 Bytes) will be deleted permanently."));

    Find<QAction>(form, "CheckAll1")->trigger();
    Delete(ConfirmAnswer::No);
    EXPECT_TRUE(dialogs.confirmationDetails[1].contains("Every copy is checked in 3 groups"))
        << dialogs.confirmationDetails[1].toStdString();
    // Both questions were answered No, so the list still has all its rows.
    EXPECT_EQ(form.Files().Count(), 7);
}

// Enter answers Yes only where nothing is lost for good: a trash that leaves a copy of each.
TEST_F(SelectDeleteTest, EnterAnswersYesOnlyToATrashThatLeavesACopyOfEachGroup) {
    const struct {
        const char* command;
        bool everyCopy;
        bool defaultNo;
    } cases[] = {
        {"RemoveToolButton", false, true},
        {"RemoveToolButton", true, true},
        {"TrashToolButton", false, false},
        {"TrashToolButton", true, true},
    };
    ScanGroups();
    for (const auto& c : cases) {
        // SmartSelect1 leaves one unchecked copy in each group; CheckAll1 leaves none.
        Find<QAction>(form, c.everyCopy ? "CheckAll1" : "SmartSelect1")->trigger();
        // Emptied for each case, so the comparison below also proves that the click asked exactly
        // one question.
        dialogs.confirmationDefaultNo.clear();
        // Cancel keeps all files in place, so every case starts from the same seven rows.
        dialogs.confirmAnswers.push_back(ConfirmAnswer::Cancel);
        Click(form, c.command);
        EXPECT_EQ(dialogs.confirmationDefaultNo, std::vector<bool>{c.defaultNo})
            << c.command << (c.everyCopy ? " with every copy checked" : "");
    }
    EXPECT_EQ(form.Files().Count(), 7);
}

TEST_F(SelectDeleteTest, DeleteMovesToTheTrashAndShiftDeleteDeletes) {
    // A data folder inside the test tree receives the trash, away from the user's own.
    tree.Folder("data");
    const char* oldDataHome = std::getenv("XDG_DATA_HOME");
    // The text is copied because the pointer from getenv may no longer be valid once setenv has
    // run. The pointer itself is later used just to tell an unset variable from an empty one.
    const std::string restore = oldDataHome ? oldDataHome : "";
    ::setenv("XDG_DATA_HOME", tree.Path("data").c_str(), 1);
    ScanGroups();
    form.show();
    form.activateWindow();
    // The key presses below depend on focus, which a widget gets only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTableView* list = Find<QTableView>(form, "FilesListView");
    list->setFocus();
    // Picks whichever y copy has the higher row number, without assuming how the rows are sorted.
    const int y = RowOf("y1") < RowOf("y2") ? RowOf("y2") : RowOf("y1");
    Find<QAction>(form, "UncheckAll1")->trigger();
    Mark(y, true);
    // Read before the deletion, after which this row number no longer stands for the file.
    const std::string trashed = vz::RowOf(form.Files().Result(), y).FileName;
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    QTest::keyClick(list, Qt::Key_Delete);
    // A key press can return before the removal is finished, so the results are read after waiting
    // for its end.
    WaitForRemovalEnd(form);
    ASSERT_EQ(dialogs.confirmations.size(), 1u);
    EXPECT_EQ(dialogs.confirmations[0], QStringLiteral("Move the selected files to the trash?"));
    EXPECT_TRUE(Exists(tree.Path("data/Trash/files/" + trashed)));
    EXPECT_FALSE(Exists(tree.Path("a/" + trashed)));

    // Looked up only now: the y group is down to one copy and has left the list, which may have
    // moved the z rows.
    const int z = RowOf("z1") < RowOf("z2") ? RowOf("z2") : RowOf("z1");
    Mark(z, true);
    const std::string deleted = vz::RowOf(form.Files().Result(), z).FileName;
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    WaitForRemovalEnd(form);
    ASSERT_EQ(dialogs.confirmations.size(), 2u);
    EXPECT_EQ(dialogs.confirmations[1], kConfirmation);
    EXPECT_FALSE(Exists(tree.Path("a/" + deleted)));
    // Shift+Delete must bypass the trash, so the file is in neither place.
    EXPECT_FALSE(Exists(tree.Path("data/Trash/files/" + deleted)));
    if (oldDataHome) {
        ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(SelectDeleteTest, ACheckedCopyWhoseKeptCopyIsGoneStaysAndSaysWhy) {
    ScanGroups();
    // The scan leaves the first row of each group unchecked, so the lower of the two row numbers
    // is the kept copy.
    const int kept = RowOf("y1") < RowOf("y2") ? RowOf("y1") : RowOf("y2");
    const std::string keptName = vz::RowOf(form.Files().Result(), kept).FileName;
    const std::string checkedName = keptName == "y1" ? "y2" : "y1";
    ASSERT_FALSE(vz::RowOf(form.Files().Result(), kept).Checked);
    ASSERT_EQ(unlink(tree.Path("a/" + keptName).c_str()), 0);  // deleted by another program

    // With the kept copy missing, the checked file is the last y on disk. Deleting it would lose
    // the content, so it has to stay.
    Delete(ConfirmAnswer::Yes);
    EXPECT_TRUE(Exists(tree.Path("a/" + checkedName)));
    const int row = RowOf(checkedName);
    // RowOf gives -1 for a missing row, which must not be used as an index below.
    ASSERT_GE(row, 0);
    EXPECT_TRUE(vz::RowOf(form.Files().Result(), row).Checked);
    const QString tip = form.Files().data(form.Files().index(row, 0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith("Kept: ")) << tip.toStdString();
    // The x and z groups are down to one copy and leave the list.
    EXPECT_EQ(RowNames(), (std::set<std::string>{"y1", "y2"}));
}

TEST_F(SelectDeleteTest, ANameThatIsNotUtf8IsDeletedAndNotTheFileItIsShownLike) {
    tree.Folder("a");
    // The byte e9 on its own is not valid UTF-8 and is shown as the replacement character U+FFFD.
    // The second name really contains that character, encoded as ef bf bd, so both files look
    // alike in the list.
    const std::string latin1 = "a/caf\xe9", replacement = "a/caf\xef\xbf\xbd";
    tree.File(latin1, "same");
    tree.File(replacement, "same");
    Scan();
    ASSERT_EQ(form.Files().Count(), 2);
    Find<QAction>(form, "UncheckAll1")->trigger();
    // The raw path bytes tell the two rows apart; their shown names cannot.
    for (int i = 0; i < 2; ++i)
        if (vz::RowOf(form.Files().Result(), i).PathBytes == tree.Path(latin1)) Mark(i, true);

    Delete(ConfirmAnswer::Yes);
    EXPECT_FALSE(Exists(tree.Path(latin1)));
    EXPECT_TRUE(Exists(tree.Path(replacement)));
    EXPECT_EQ(form.Files().Count(), 0);  // one copy left is no duplicate
}

using OptionsCommandTest = WindowWithOptions;

TEST_F(OptionsCommandTest, OkStoresAndSavesTheDialogAndCancelChangesNothing) {
    const std::string ini = tree.Path("options.ini");
    // The size limits are 5 and 0, where a maximum of 0 stands for no text in the dialog. DateFrom
    // has a fraction of .5, a time of day that must survive a pass through the dialog.
    const ScanSettings stored{false, true, true, 45000.5, 0, 5, 0};
    ASSERT_TRUE(SaveSettings(ini, stored));
    // A window of its own that starts from the saved file; the fixture's form plays no part in
    // this test.
    TCloneForm window(ini);
    TOptionDlg dialog(&window);
    window.OptionDlg = &dialog;
    const QDateTime toChosen(QDate(2024, 1, 2), QTime(12, 0));

    // Runs in place of the modal dialog. It sees the fields as the window filled them, edits them,
    // and its return value counts as the user's OK or Cancel.
    dialogs.showModal = [&](QDialog& shown) {
        EXPECT_FALSE(Find<QCheckBox>(shown, "SubdirCheckBox")->isChecked());
        EXPECT_TRUE(Find<QDateTimeEdit>(shown, "FromDateTimePicker")->isEnabled());
        EXPECT_EQ(Find<QDateTimeEdit>(shown, "FromDateTimePicker")->dateTime(),
                  QDateTimeFromValue(45000.5));
        EXPECT_EQ(Find<QLineEdit>(shown, "MinEdit")->text(), "5");
        EXPECT_EQ(Find<QLineEdit>(shown, "MaxEdit")->text(), "");
        EXPECT_FALSE(Find<QCheckBox>(shown, "ReadAllCheckBox")->isChecked());
        Find<QCheckBox>(shown, "SubdirCheckBox")->setChecked(true);
        Find<QCheckBox>(shown, "ReadAllCheckBox")->setChecked(true);
        Find<QDateTimeEdit>(shown, "ToDateTimePicker")->setDateTime(toChosen);
        // Sizes may be typed in hexadecimal: 0x20 is expected back as 32.
        Find<QLineEdit>(shown, "MaxEdit")->setText("0x20");
        return int(QDialog::Accepted);
    };
    Click(window, "OptionsToolButton");
    // Over the page the user is on.
    EXPECT_EQ(Find<QTabWidget>(window, "PageControl")->currentWidget(),
              Find<QWidget>(window, "TabSheet1"));
    // The untouched From keeps its stored time of day; the date picked in To means all of it.
    const ScanSettings expected{true,
                                true,
                                true,
                                45000.5,
                                ValueFromQDateTime(QDateTime(toChosen.date(), QTime(23, 59, 59))),
                                5,
                                32,
                                true};
    EXPECT_EQ(Fields(window.Settings), Fields(expected));
    // Starts with values unlike the expected ones, so a setting missing from the file would show
    // up as a difference.
    ScanSettings reread{false, false, false, 0, 0, 0, 0};
    LoadSettings(ini, reread, UserRegionalFormat());
    EXPECT_EQ(Fields(reread), Fields(expected));

    const std::string savedFile = ReadText(ini);
    dialogs.showModal = [&](QDialog& shown) {
        // The dialog is filled from the window's current settings each time it opens, so it shows
        // the choice accepted before.
        EXPECT_TRUE(Find<QCheckBox>(shown, "ReadAllCheckBox")->isChecked());
        Find<QCheckBox>(shown, "FileSizeCheckBox")->setChecked(false);
        Find<QCheckBox>(shown, "ReadAllCheckBox")->setChecked(false);
        Find<QLineEdit>(shown, "MinEdit")->setText("77");
        return int(QDialog::Rejected);
    };
    Click(window, "OptionsToolButton");
    EXPECT_EQ(Fields(window.Settings), Fields(expected));
    // The whole text is compared, so even a rewrite with other wording or order would be noticed.
    EXPECT_EQ(ReadText(ini), savedFile);
}

TEST_F(OptionsCommandTest, TheWindowTellsWhyOkWasRefusedAndKeepsTheOldSettings) {
    form.Settings.FileSize = false;
    // Clicks the real OK button: 500 as minimum and 100 as maximum are refused. Returning Rejected
    // then ends the dialog as Cancel would.
    dialogs.showModal = [&](QDialog& shown) {
        Find<QCheckBox>(shown, "FileSizeCheckBox")->setChecked(true);
        Find<QLineEdit>(shown, "MinEdit")->setText("500");
        Find<QLineEdit>(shown, "MaxEdit")->setText("100");
        Find<QPushButton>(shown, "OKBtn")->click();
        return int(QDialog::Rejected);
    };
    const QString refusal = "The Min: size is larger than the Max: size.";
    Click(form, "OptionsToolButton");
    EXPECT_EQ(dialogs.informations, std::vector<QString>{refusal});
    // A handler connected anew at each opening would report twice here and bring the total to
    // three instead of two.
    Click(form, "OptionsToolButton");  // told once more, not once per opening so far
    EXPECT_EQ(dialogs.informations, (std::vector<QString>{refusal, refusal}));
    EXPECT_FALSE(form.Settings.FileSize);
}

TEST_F(OptionsCommandTest, AFailedSaveIsToldWithPathAndReasonAndTheNewSettingsStay) {
    const struct {
        const char* what;
        std::string iniFile;
        QString reason;
    } cases[] = {
        {"read-only file", tree.Path("read-only.ini"), "the file is read-only"},
        {"folder under a file", tree.Path("plain/vevizodav.ini"), "Not a directory"},
    };
    const std::string readOnlyText = "[options]\nsizemin=3\n";
    WriteText(tree.Path("read-only.ini"), readOnlyText);
    ASSERT_EQ(chmod(tree.Path("read-only.ini").c_str(), 0444), 0);
    tree.File("plain", "");
    for (const auto& c : cases) {
        form.IniFileName = c.iniFile;
        // Reset for each case, because the case before left the setting on and the check below
        // would pass without any change.
        form.Settings.FileSize = false;
        dialogs.errors.clear();
        dialogs.showModal = [](QDialog& shown) {
            Find<QCheckBox>(shown, "FileSizeCheckBox")->setChecked(true);
            return int(QDialog::Accepted);
        };
        Click(form, "OptionsToolButton");
        // The accepted choice holds in memory although it could not be written.
        EXPECT_TRUE(form.Settings.FileSize) << c.what;
        const QString text = "The settings could not be saved to " +
                             QString::fromStdString(c.iniFile) + ": " + c.reason + ".";
        EXPECT_EQ(dialogs.errors, (std::vector<std::pair<QString, QString>>{{"Vevizodav", text}}))
            << c.what;
    }
    EXPECT_EQ(ReadText(tree.Path("read-only.ini")), readOnlyText);
}

TEST_F(OptionsCommandTest, AFileChangedLateOnTheToDayIsIncluded) {
    tree.Folder("a");
    const QDate toDay(2024, 3, 14);
    const std::pair<const char*, QDateTime> files[] = {
        {"a/late1", QDateTime(toDay, QTime(23, 58, 58))},
        {"a/late2", QDateTime(toDay, QTime(23, 59, 58))},
        {"a/next-day", QDateTime(toDay.addDays(1), QTime(0, 0, 2))},
    };
    // The date is set after the content, because writing a file sets its modification time.
    for (const auto& [name, modified] : files) {
        tree.File(name, "same");
        tree.SetModified(name, static_cast<std::time_t>(modified.toSecsSinceEpoch()));
    }
    dialogs.showModal = [&](QDialog& shown) {
        Find<QCheckBox>(shown, "FileDateCheckBox")->setChecked(true);
        auto* from = Find<QDateTimeEdit>(shown, "FromDateTimePicker");
        auto* to = Find<QDateTimeEdit>(shown, "ToDateTimePicker");
        // Sends the signal that a click on a day in the calendar gives. Picking March 14 as To
        // reaches up to 23:59:59, so late2 is inside by one second and next-day, two seconds past
        // midnight, is outside.
        emit from->calendarWidget()->clicked(toDay.addDays(-1));
        emit to->calendarWidget()->clicked(toDay);
        return int(QDialog::Accepted);
    };
    Click(form, "OptionsToolButton");
    Scan();
    std::vector<std::string> names = ShownFileNames(form);
    // Sorted because the order of the rows is not what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"late1", "late2"}));
}

// The scan works on the settings it started with.
TEST_F(OptionsCommandTest, SettingsChangedDuringAScanApplyFromTheNextScan) {
    tree.Folder("a");
    for (const char* name : {"c1", "c2", "c3", "c4"}) tree.File(std::string("a/") + name, "copy");
    int filesShown = 0;
    form.SetFileShownHook([&](const std::string&) {
        // The count passes 3 once, so the options open once, in the middle of the scan.
        if (++filesShown == 3) Find<QAction>(form, "ScanOptions1")->trigger();
    });
    dialogs.showModal = [](QDialog& shown) {
        Find<QCheckBox>(shown, "FileSizeCheckBox")->setChecked(true);
        Find<QLineEdit>(shown, "MinEdit")->setText("1000");
        return int(QDialog::Accepted);
    };
    Scan();
    // The four files of 4 bytes are all listed although the minimum of 1000 was accepted while the
    // scan ran.
    EXPECT_EQ(form.Files().Count(), 4);
    EXPECT_TRUE(form.Settings.FileSize);
    EXPECT_EQ(form.Settings.SizeMin, 1000);
    form.SetFileShownHook(nullptr);
    // Clicks the button instead of calling Scan(), which would add the folder to the list again.
    Click(form, "ScanToolButton");
    EXPECT_EQ(form.Files().Count(), 0) << "every file is smaller than the new minimum";
}

TEST_F(OptionsCommandTest, OpenedAfterACloseRequestDuringAScanItClosesAtOnce) {
    tree.Folder("a");
    tree.File("a/one", "same");
    tree.File("a/two", "same");
    form.show();
    int modalShows = 0;
    dialogs.showModal = [&](QDialog&) {
        ++modalShows;
        return int(QDialog::Accepted);
    };
    form.SetFileShownHook([&](const std::string&) {
        // The hook may run again for files shown after the close request; this return keeps it
        // from closing and opening the options a second time.
        if (form.CloseRequested()) return;
        form.close();
        Find<QAction>(form, "ScanOptions1")->trigger();
    });
    const ScanSettings before = form.Settings;
    Scan();
    EXPECT_TRUE(form.CloseRequested());
    // The hook would have returned Accepted, so a count of zero shows that the dialog ended before
    // it was ever shown.
    EXPECT_EQ(modalShows, 0);
    EXPECT_EQ(Fields(form.Settings), Fields(before));
}

}  // namespace
}  // namespace vz::test
