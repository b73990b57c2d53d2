// Commands follow what the rows show: the bulk marks, the keep rules, Check in Folder and the
// export reach only the groups the filter shows, the selection commands only the selected rows
// in sight, and the shades alternate over the groups in sight after every change.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/RefusingOps.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

using Marks = std::map<std::string, bool>;  // by file name

// Reads and sets marks by file name, so the tests do not depend on the order of the rows. The
// names are unique within the tree, which the map keyed by name needs.
class ShownRowsTest : public WindowOnTree {
protected:
    QTableView* View() { return Find<QTableView>(form, "FilesListView"); }
    QLineEdit* Filter() { return Find<QLineEdit>(form, "FilterEdit"); }

    // Groups s, m, p and l; only p has no copy under keep/, only p has one under Dup/deep/.
    void ScanTree() {
        // Parents come before their subfolders. Groups m and p share a size of 5 bytes, so content
        // alone keeps them apart.
        for (const char* folder : {"a", "a/keep", "a/Dup", "a/Dup/deep"}) tree.Folder(folder);
        for (const char* file : {"a/keep/s1", "a/Dup/s2"}) tree.File(file, "ss");
        for (const char* file : {"a/keep/m1", "a/Dup/m2", "a/keep/m3"}) tree.File(file, "mmmmm");
        for (const char* file : {"a/Dup/p1", "a/Dup/deep/p2"}) tree.File(file, "ppppp");
        for (const char* file : {"a/keep/l1", "a/keep/l2"}) tree.File(file, "lllllllll");
        AddFolder(form, dialogs, tree.Path("a"));
        Click(form, "ScanToolButton");
        // 2 s, 3 m, 2 p and 2 l files.
        ASSERT_EQ(form.Files().Count(), 9);
    }

    // An unknown name is recorded as a failure, and row 0 is returned so that the caller can carry
    // on with an index instead of stopping the test.
    int RowOf(const std::string& name) {
        for (int i = 0; i < form.Files().Count(); ++i)
            if (form.Files().File(i).name == name) return i;
        ADD_FAILURE() << name;
        return 0;
    }

    // Covers the whole model, rows hidden by the filter included, which is how a mark set out of
    // sight is found.
    Marks MarksNow() {
        Marks marks;
        for (int i = 0; i < form.Files().Count(); ++i)
            marks[form.Files().File(i).name] = form.Files().File(i).checked;
        return marks;
    }

    // Addresses rows through the model, so it also reaches rows the filter hides. Files not named
    // keep their marks.
    void SetMarks(const Marks& marks) {
        for (const auto& [name, checked] : marks)
            form.Files().setData(form.Files().index(RowOf(name), FilesModel::FileNameColumn),
                                 checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    // Both answers are queued before the trigger: the folder picker comes first, and the question
    // follows if a group would lose every copy.
    void CheckInFolder(const std::string& folder, ConfirmAnswer answer) {
        dialogs.folderAnswers.push_back(QString::fromStdString(tree.Path(folder)));
        dialogs.confirmAnswers.push_back(answer);
        Find<QAction>(form, "CheckInFolder1")->trigger();
    }

    // Each select call adds a whole row to the selection, so the old one is cleared first. The
    // current index is not touched; a test that needs it sets it separately.
    void Select(const std::vector<std::string>& names) {
        View()->clearSelection();
        for (const std::string& name : names)
            View()->selectionModel()->select(
                form.Files().index(RowOf(name), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Pending events are handled first, so an update of the label that is still queued gets into
    // the text.
    QString Counts() {
        QCoreApplication::processEvents();
        return Find<QLabel>(form, "CountsPanel")->text();
    }

    // Neighbours in sight never share a shade.
    void ExpectShownShadesAlternate(const char* after) {
        // Start values that let the first group in sight through without a neighbour to compare
        // with.
        int last = -1;
        std::uint32_t lastGroup = ~0U;
        for (int i = 0; i < form.Files().Count(); ++i) {
            // Skips hidden rows and further rows of the same group, so each comparison is between
            // neighbours as seen. If A, B and C have shades 0, 1, 0 and B is hidden, A and C meet
            // with the same shade and the check fails.
            if (View()->isRowHidden(i) || form.Files().File(i).group == lastGroup) continue;
            lastGroup = form.Files().File(i).group;
            const int shade = form.Files().index(i, 0).data(FilesModel::ImageIndexRole).toInt();
            EXPECT_NE(shade, last) << after << ", at " << form.Files().File(i).name;
            last = shade;
        }
    }
};

// Marks of s, m and l before each command, which the filter hides.
const Marks kHiddenMarks = {{"s1", true}, {"s2", false}, {"m1", true}, {"m2", false},
                            {"m3", true}, {"l1", false}, {"l2", true}};

TEST_F(ShownRowsTest, BulkMarksAndKeepRulesReachOnlyTheGroupsTheFilterShows) {
    ScanTree();
    // p holds the marks expected afterwards. SmartSelect1 keeps a/Dup/deep/p2, since d sorts
    // before p in byte order; KeepShortestPath1 keeps a/Dup/p1, whose path is shorter.
    const struct {
        const char* action;
        Marks p;
    } cases[] = {
        {"CheckAll1", {{"p1", true}, {"p2", true}}},
        {"UncheckAll1", {{"p1", false}, {"p2", false}}},
        {"SmartSelect1", {{"p1", true}, {"p2", false}}},
        {"KeepShortestPath1", {{"p1", false}, {"p2", true}}},
    };
    for (const auto& c : cases) {
        Filter()->clear();
        SetMarks(kHiddenMarks);
        // p starts with the opposite of what is expected, so both of its marks have to be changed
        // by the command.
        SetMarks({{"p1", !c.p.at("p1")}, {"p2", !c.p.at("p2")}});
        // The word occurs in the path of p2 alone, yet the whole group stays in sight, and p1
        // takes its new mark too.
        Filter()->setText("deep");
        Find<QAction>(form, c.action)->trigger();
        Marks expected = kHiddenMarks;
        expected.insert(c.p.begin(), c.p.end());
        EXPECT_EQ(MarksNow(), expected) << c.action;
    }
}

TEST_F(ShownRowsTest, CheckInFolderAndExportReachOnlyTheGroupsTheFilterShows) {
    ScanTree();
    SetMarks(kHiddenMarks);
    SetMarks({{"p1", false}, {"p2", false}});
    Filter()->setText("deep");
    // a/Dup also holds s2 and m2, both unchecked and hidden by the filter. They must stay as they
    // are.
    CheckInFolder("a/Dup", ConfirmAnswer::Yes);
    // Of the groups in sight, only p would lose every copy: s and m are not asked about.
    ASSERT_FALSE(dialogs.confirmations.empty());
    EXPECT_EQ(dialogs.confirmations.back(), "Check every copy of 1 group too?");
    Marks expected = kHiddenMarks;
    expected.insert({{"p1", true}, {"p2", true}});
    EXPECT_EQ(MarksNow(), expected);

    const std::string path = tree.Path("shown.csv");
    dialogs.saveAnswers.push_back(QString::fromStdString(path));
    Find<QAction>(form, "ExportList1")->trigger();
    const std::string csv = ReadText(path);
    // The commas on both sides match a complete field, so a name that appears inside a path does
    // not count.
    EXPECT_NE(csv.find(",p1,"), std::string::npos) << csv;
    for (const char* hidden : {",s1,", ",m2,", ",l1,"})
        EXPECT_EQ(csv.find(hidden), std::string::npos) << hidden;
    // One of the four groups is in sight, which leaves three to be reported as hidden.
    EXPECT_EQ(Counts(), QString::fromStdString("Exported 1 group to " + path +
                                               ": the ones the filter shows, 3 hidden "
                                               "groups left out"));
}

// Only the files under the folder take a mark; a group that would lose every copy keeps
// unchecked the copy the user left unchecked, not the first one under the folder.
TEST_F(ShownRowsTest, CheckInFolderSetsOnlyTheMarksUnderItAlsoOnAFreshResult) {
    const struct {
        const char* what;
        bool swapL;  // l1 checked and l2 not, by hand, before the command
        ConfirmAnswer answer;
    } cases[] = {
        {"fresh, No", false, ConfirmAnswer::No},
        {"fresh, Yes", false, ConfirmAnswer::Yes},
        {"l marks swapped, No", true, ConfirmAnswer::No},
    };
    ScanTree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scan replaces the marks left by the case before.
        Click(form, "ScanToolButton");  // the scan's own marks
        if (c.swapL) SetMarks({{"l1", true}, {"l2", false}});
        const Marks before = MarksNow();
        // Exactly one l copy has to be checked, or the two answers could not be told apart
        // afterwards.
        ASSERT_NE(before.at("l1"), before.at("l2"));
        CheckInFolder("a/keep", c.answer);
        Marks expected = before;
        // Byte order puts Dup before keep, so the scan leaves s2 and m2 unchecked. Those groups
        // retain a copy outside the folder, and their files under keep can be checked without a
        // question.
        for (const char* name : {"s1", "m1", "m3"}) expected[name] = true;
        // Both l files lie under keep, so l is the group asked about. After No it keeps the marks
        // it had: l1 unchecked on a fresh result, l2 unchecked after the swap.
        if (c.answer == ConfirmAnswer::Yes) expected["l1"] = expected["l2"] = true;
        EXPECT_EQ(MarksNow(), expected);
    }
}

TEST_F(ShownRowsTest, SelectionCommandsAndSpaceMarkTheSelectedRowsInSight) {
    ScanTree();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Find<QAction>(form, "UncheckAll1")->trigger();
    Select({"s1", "m1", "p1"});
    // NoUpdate moves the current row to s1 and leaves the three selected rows as they are. The
    // Space key below goes by this current row.
    View()->selectionModel()->setCurrentIndex(form.Files().index(RowOf("s1"), 0),
                                              QItemSelectionModel::NoUpdate);
    Filter()->setText("keep");  // p1 stays selected, out of sight
    View()->setFocus();
    // Expects every file but s1 and m1 to be unchecked. That covers p1, selected but hidden, as
    // well as m3 and the l files, in sight but not selected.
    const auto step = [&](const char* what, auto act, bool s1, bool m1) {
        act();
        Marks expected;
        for (const auto& [name, checked] : MarksNow()) expected[name] = false;
        expected["s1"] = s1;
        expected["m1"] = m1;
        EXPECT_EQ(MarksNow(), expected) << what;
    };
    // Returns an action to run later; the name is captured by value because the returned lambda
    // outlives this call.
    const auto trigger = [&](const char* action) {
        return [this, action] { Find<QAction>(form, action)->trigger(); };
    };
    step("Check Selected", trigger("CheckSelected1"), true, true);
    step("Uncheck Selected", trigger("UncheckSelected1"), false, false);
    // Gives the two rows different marks, s1 unchecked and m1 checked, so that inverting has to
    // swap them rather than set both alike.
    SetMarks({{"m1", true}});
    step("Invert Marks", trigger("InvertMarks1"), true, false);
    const auto space = [&] { QTest::keyClick(View(), Qt::Key_Space); };
    // The current row decides for the whole selection. s1 is checked, so both rows become
    // unchecked although m1 already was; toggling row by row would have checked m1.
    step("Space on a checked current row", space, false, false);
    step("Space on an unchecked current row", space, true, true);
}

TEST_F(ShownRowsTest, RemovalIsOffWhileNothingIsCheckedAndNeverSaysItMovedNothing) {
    ScanTree();
    // Looks at the button anew on each call, as its state changes during the test.
    const auto removalOn = [&] { return Find<QWidget>(form, "TrashToolButton")->isEnabled(); };
    EXPECT_TRUE(removalOn());
    Find<QAction>(form, "UncheckAll1")->trigger();
    EXPECT_FALSE(removalOn());
    EXPECT_FALSE(Find<QAction>(form, "ReplaceWithClones1")->isEnabled());
    SetMarks({{"l2", true}});
    EXPECT_TRUE(removalOn()) << "at once, as the box is clicked";

    tree.Folder("data");
    ::setenv("XDG_DATA_HOME", tree.Path("data").c_str(), 1);
    // Removal of l2, the one checked file, is made to fail, so the command ends with nothing
    // moved.
    RefusingOps refusing(tree.Path("a/keep/l2"));
    form.Removal = &refusing;
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Click(form, "TrashToolButton");
    // Puts the real operations back while the replacement still exists.
    form.Removal = &SystemRemoval();
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Counts(), "No file was moved to the trash; 1 stayed (see its tool tip)");
    // One entry: a single question was asked, and it offered Yes and No alone.
    EXPECT_EQ(dialogs.confirmationYesNoOnly, std::vector<bool>{true}) << "Cancel adds nothing";
}

// Five groups ordered by size: A B C D E. The filter's words: A holds _one_ and _two_, C
// _one_, D _two_.
class ShadesTest : public ShownRowsTest {
protected:
    void ScanSorted() {
        // The filter of the case before must not hide rows while the new list is built.
        Filter()->clear();
        const std::pair<const char*, const char*> groups[] = {
            {"A", "_one__two_"}, {"B", "b"}, {"C", "_one_"}, {"D", "_two_"}, {"E", "e"}};
        // Sizes run from 5 bytes for A down to 1 for E, so sorting by size fixes the order of the
        // groups.
        int size = 5;
        for (const auto& [letter, folder] : groups) {
            const std::string dir = std::string("a/") + folder + "/";
            // The tree is reused from case to case, so a folder may exist already.
            if (!Exists(tree.Path(dir))) tree.Folder(dir);
            for (const char* n : {"1", "2"}) {
                const std::string file = dir + letter + n;
                std::remove(tree.Path(file).c_str());  // a hard link made by the last case
                tree.File(file, std::string(static_cast<std::size_t>(size), *letter));
            }
            --size;
        }
        // Added on the first call; later calls find the list filled and just scan again.
        if (FolderRows(form).isEmpty()) AddFolder(form, dialogs, tree.Path("a"));
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 10);
        form.FilesHeaderClick(FilesModel::FileSizeColumn);
        // Confirms that one click on the header sorted the largest files to the top.
        ASSERT_EQ(form.Files().File(0).name[0], 'A');
    }

    // B's second copy checked alone.
    void CheckBOnly() {
        Find<QAction>(form, "UncheckAll1")->trigger();
        SetMarks({{"B2", true}});
    }
};

TEST_F(ShadesTest, ShownGroupsAlternateAfterARemovalALinkAFilterAndAProtection) {
    tree.Folder("a");
    ScanSorted();
    CheckBOnly();
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Click(form, "RemoveToolButton");
    // B is down to one copy, so both of its rows leave. A and C, which had B between them, are
    // neighbours now and need different shades.
    ASSERT_EQ(form.Files().Count(), 8);
    ExpectShownShadesAlternate("a removal");

    // Writes the files again and rescans, so B is back as a pair for the next command.
    ScanSorted();
    CheckBOnly();
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Click(form, "HardLinkToolButton");
    ASSERT_EQ(form.Files().Count(), 8);
    ExpectShownShadesAlternate("a link");

    ScanSorted();
    // A and C stay in sight, with B hidden between them.
    Filter()->setText("_one_");
    ExpectShownShadesAlternate("a filter");

    ScanSorted();
    // A and D stay in sight. Once B has left, shades counted over all groups would give A 0, C 1
    // and D 0, so A and D would look alike; counting has to skip the hidden C.
    Filter()->setText("_two_");
    AddFolder(form, dialogs, tree.Path("a/b"));
    // Row 1 is a/b, added after a; the protect command works on the current row.
    Find<QTableWidget>(form, "FolderListView")->setCurrentCell(1, 0);
    Find<QAction>(form, "ProtectFolder1")->trigger();
    ASSERT_EQ(form.Files().Count(), 8) << "B, every copy protected, left the list";
    ExpectShownShadesAlternate("a protection");
}

}  // namespace
}  // namespace vz::test
