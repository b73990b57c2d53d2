// What the window says is what happened: Escape cancels as Cancel does, a cancelled compare is
// called so, the counts tell the copies that stay and each group's space to free, the deletion
// question offers Yes and No alone, and Clear can be used again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "results/GroupViews.h"
#include "settings/OptionUnit.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

// Fixture that reads the window's messages back from the labels that show them. The labels are
// looked up by object name on each call, after the scan that a test has just run by clicking the
// real buttons.
class MessagesTest : public WindowOnTree {
protected:
    QString Counts() {
        QTest::qWait(40);  // the scan's display had its turn
        auto* panel = Find<QLabel>(form, "CountsPanel");
        // A label keeps its text while hidden, so a hidden panel is told by a marker of its own;
        // comparing the text alone would pass on a message nobody can see.
        return panel->isHidden() ? QStringLiteral("(hidden)") : panel->text();
    }
    QLabel* NothingFound() { return Find<QLabel>(form, "NoDuplicatesPanel"); }
};

TEST_F(MessagesTest, EscapeCancelsAScanAsTheCancelButtonDoes) {
    for (const char* folder : {"x", "y", "z"}) {
        tree.Folder(folder);
        // Both files of a folder hold the folder's name as content, so each folder has one pair of
        // equal files and the walk has six files to go through.
        for (const char* name : {"/1", "/2"}) tree.File(folder + std::string(name), folder);
        AddFolder(form, dialogs, tree.Path(folder));
    }
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    int filesShown = 0;
    // The hook runs while the walk is under way, so the key arrives in mid-scan. Escape is sent at
    // the second of six files; a count still at 2 afterwards shows that no third file was reached.
    form.SetFileShownHook([&](const std::string&) {
        if (++filesShown == 2) QTest::keyClick(&form, Qt::Key_Escape);
    });
    Click(form, "ScanToolButton");
    EXPECT_EQ(filesShown, 2) << "the walk stopped at the next file";
    EXPECT_EQ(Counts(), "Scan cancelled — nothing was compared");
}

TEST_F(MessagesTest, ACancelWhileComparingSaysSoAndHowManyGroupsTheListHolds) {
    tree.Folder("a");
    for (const char* name : {"a/1", "a/2"}) tree.File(name, std::string(300000, 'c'));
    AddFolder(form, dialogs, tree.Path("a"));
    // Cancel is clicked from inside the compare's own progress report, which makes sure that the
    // walk is over and the comparing has begun. The hook has to come off again before the second
    // scan, or that one would be cancelled too.
    form.SetComparingShownHook([&](const CompareProgress&) { Click(form, "CancelButton"); });
    Click(form, "ScanToolButton");
    form.SetComparingShownHook(nullptr);
    ASSERT_EQ(form.Files().Count(), 0);
    EXPECT_FALSE(NothingFound()->isHidden());
    EXPECT_EQ(NothingFound()->text(), "Scan cancelled while comparing: the list holds 0 groups.");
    EXPECT_EQ(Counts(),
              "Scan cancelled — the list is partial: 0 groups, 0 files (0 copies to keep), "
              "0 checked: 0 Bytes to free");

    Click(form, "ScanToolButton");  // uncancelled, the pair is found
    // One copy of the pair stays and the other is checked. Its 300000 bytes are told as 300.00 KB,
    // so a KB here counts 1000 bytes.
    EXPECT_EQ(Counts(), "1 group, 2 files (1 copy to keep), 1 checked: 300.00 KB to free");
}

// Space to free: l 9 bytes, m twice 5, p 5, s 2.
TEST_F(MessagesTest, TheCurrentGroupsSpaceToFreeIsToldAndTheGroupsSortByIt) {
    tree.Folder("a");
    for (const char* name : {"a/l1", "a/l2"}) tree.File(name, "lllllllll");
    for (const char* name : {"a/m1", "a/m2", "a/m3"}) tree.File(name, "mmmmm");
    // Same size as the m files but other content, so these two must form a group of their own.
    for (const char* name : {"a/p1", "a/p2"}) tree.File(name, "ppppp");
    for (const char* name : {"a/s1", "a/s2"}) tree.File(name, "ss");
    AddFolder(form, dialogs, tree.Path("a"));
    Click(form, "ScanToolButton");
    auto* view = Find<QTableView>(form, "FilesListView");
    int m = 0;
    while (form.Files().File(m).name[0] != 'm') ++m;
    // The current cell decides which group the last part of the counts tells about. All groups
    // together free 9 + 2*5 + 5 + 2 = 26 bytes, the m group alone 2*5 = 10.
    view->setCurrentIndex(form.Files().index(m, 0));
    EXPECT_EQ(Counts(),
              "4 groups, 9 files (4 copies to keep), 5 checked: 26 Bytes to free; this group: "
              "3 copies, 10 Bytes to free");

    // Spells the order of the groups by the first letter of each group's first file, found through
    // the group's begin index into the result's files.
    const auto groupLetters = [&] {
        std::string letters;
        for (const ResultGroup& group : form.Files().Result().groups)
            letters += form.Files().Result().files[group.begin].name[0];
        return letters;
    };
    Find<QAction>(form, "SortBySpaceToFree1")->trigger();
    // Most space first: m 10, l 9, p 5, s 2. The l files are the largest, so sorting by file size
    // would put l ahead of m.
    EXPECT_EQ(groupLetters(), "mlps");
    EXPECT_FALSE(view->horizontalHeader()->isSortIndicatorShown()) << "no column holds it";
    Find<QAction>(form, "SortBySpaceToFree1")->trigger();
    // Triggering the same action again turns the order round.
    EXPECT_EQ(groupLetters(), "splm");
}

// A protected copy is one that cannot go; a group keeps at least one copy.
TEST(SpaceToFree, CountsTheCopiesThatCouldGoTimesTheSize) {
    // The space is the size, 10, times the smaller of the unprotected copies and all copies but
    // one. With 3 copies and 1 protected both are 2, giving 20; with 2 protected one can go,
    // giving 10; with 2 of 2 protected none can.
    const struct {
        int copies, protectedCopies;
        std::int64_t space;
    } cases[] = {{2, 0, 10}, {3, 0, 20}, {3, 1, 20}, {3, 2, 10}, {2, 2, 0}};
    // Protection goes by the folder itself, so /p has to exist.
    const test::TempTree tree;
    tree.Folder("p");
    tree.Folder("q");
    for (const auto& c : cases) {
        ScanResult result;
        result.Protect(std::vector<std::string>{tree.Path("p")});
        result.StartGroup(1);
        for (int i = 0; i < c.copies; ++i) {
            ResultFile file;
            file.name = std::to_string(i);
            file.stamp.size = 10;
            // The first copies go to the protected folder and the rest to q: for 3 copies with 1
            // protected, file 0 lies in p and files 1 and 2 in q.
            result.AddFile(tree.Path(i < c.protectedCopies ? "p/" : "q/"), file);
        }
        EXPECT_EQ(SpaceToFree(result, result.groups[0]), c.space)
            << c.copies << " copies, " << c.protectedCopies << " protected";
    }
}

// The real box, as the deletion question shows it.
TEST(DeletionQuestion, OffersYesAndNoAloneWithNoTheDefaultAndEscapeAnsweringNo) {
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The question blocks until it is answered, so the look at the box is queued beforehand and
    // runs in the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            buttons.push_back(box->standardButton(button));
        defaultButton = box->standardButton(box->defaultButton());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(
        Dialogs().AskYesNo(nullptr, "Do you sure to remove these selected files?", "", true));
    // The order of a box's buttons depends on the platform's style, so both lists are put in the
    // order of the enum values, where Yes comes before No.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons,
              (std::vector<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    EXPECT_EQ(defaultButton, QMessageBox::No);
}

TEST(OptionDlgCache, ClearCanBeUsedAgainOnTheNextOpening) {
    TOptionDlg dialog;
    // Loading the settings stands for an opening of the dialog; it is what makes the button usable
    // again below.
    dialog.LoadFrom(ScanSettings{});
    auto* clear = dialog.findChild<QPushButton*>("ClearCacheBtn");
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(clear->text(), "Cleared");
    dialog.LoadFrom(ScanSettings{});  // scans since may have filled the cache again
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_EQ(clear->text(), "Clear");
}

}  // namespace
}  // namespace vz::test
