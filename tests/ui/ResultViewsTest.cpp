/*
 * Scans a small tree through the real window, then orders, filters and marks the result list and
 * checks what the user would see. A test starts with ScanTree and acts through header clicks, the
 * filter edit or menu actions. The outcome is read from the model, so a checked row behind the
 * filter still counts. Answers to the window's questions are queued in the dialogs object before
 * the action that asks.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

// Groups ordered, filtered and marked by folder through the real window.
class ResultViewsTest : public WindowOnTree {
protected:
    QTableView* View() { return Find<QTableView>(form, "FilesListView"); }

    // Two groups of five bytes, so that equal keys must still keep their groups together.
    void ScanTree() {
        // Copies share their first letter: two of s with 2 bytes, three of m and two of p with 5,
        // two of l with 9, nine rows in all. The folders matter as well: s and m have copies on
        // both sides, p lies wholly under a/Dup and l wholly under a/keep.
        tree.Folder("a");
        tree.Folder("a/keep");
        tree.Folder("a/Dup");
        tree.Folder("a/Dup/deep");
        tree.File("a/keep/s1", "ss");
        tree.File("a/Dup/s2", "ss");
        tree.File("a/keep/m1", "mmmmm");
        tree.File("a/Dup/m2", "mmmmm");
        tree.File("a/keep/m3", "mmmmm");
        tree.File("a/Dup/p1", "ppppp");
        tree.File("a/Dup/deep/p2", "ppppp");
        tree.File("a/keep/l1", "lllllllll");
        tree.File("a/keep/l2", "lllllllll");
        AddFolder(form, dialogs, tree.Path("a"));
        form.show();
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 9);
    }

    // Mouse events of a header go to its viewport, so the click is aimed there: five pixels into
    // the column's section and halfway down.
    void ClickHeader(int column) {
        QHeaderView* header = View()->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    // Each row's size and the first letter of its name, which names its group.
    std::vector<std::pair<std::int64_t, char>> Rows() {
        std::vector<std::pair<std::int64_t, char>> rows;
        for (int i = 0; i < form.Files().Count(); ++i)
            rows.emplace_back(form.Files().File(i).stamp.size, form.Files().File(i).name[0]);
        return rows;
    }

    // Every group's rows side by side, none met twice.
    void ExpectGroupsTogether() {
        // A letter is added only when it differs from the one before, so rows llmmmppss give lmps.
        // Were m to turn up again after p, it would already be in the string and the check would
        // fail.
        std::string seen;
        for (const auto& [size, letter] : Rows())
            if (seen.empty() || seen.back() != letter) {
                EXPECT_EQ(seen.find(letter), std::string::npos) << seen << letter;
                seen += letter;
            }
    }

    // Row i of the view is taken to be file i of the model. The names are sorted, so the order of
    // the list does not matter to the caller.
    std::vector<std::string> ShownNames() {
        std::vector<std::string> names;
        for (int i = 0; i < form.Files().Count(); ++i)
            if (!View()->isRowHidden(i)) names.push_back(form.Files().File(i).name);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> CheckedNames() {
        std::vector<std::string> names;
        for (int i = 0; i < form.Files().Count(); ++i)
            if (form.Files().File(i).checked) names.push_back(form.Files().File(i).name);
        std::sort(names.begin(), names.end());
        return names;
    }

    void CheckInFolder(const std::string& folder) {
        dialogs.folderAnswers.push_back(QString::fromStdString(tree.Path(folder)));
        Find<QAction>(form, "CheckInFolder1")->trigger();
    }
};

TEST_F(ResultViewsTest, SizeHeaderOrdersGroupsLargestFirstThenReversesKeepingGroupsTogether) {
    ScanTree();
    ClickHeader(FilesModel::FileSizeColumn);
    std::vector<std::int64_t> sizes;
    for (const auto& row : Rows()) sizes.push_back(row.first);
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{9, 9, 5, 5, 5, 5, 5, 2, 2}));
    // Sizes alone can't tell m from p, as both have 5 bytes, so the letters are checked too.
    ExpectGroupsTogether();
    EXPECT_EQ(View()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The shades still alternate from group to group.
    EXPECT_NE(form.Files().Result().groups[0].shade, form.Files().Result().groups[1].shade);

    ClickHeader(FilesModel::FileSizeColumn);
    sizes.clear();
    for (const auto& row : Rows()) sizes.push_back(row.first);
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{2, 2, 5, 5, 5, 5, 5, 9, 9}));
    ExpectGroupsTogether();

    ClickHeader(FilesModel::FileNameColumn);  // by the first file's name, A to Z
    std::string letters;
    for (const auto& row : Rows()) letters += row.second;
    EXPECT_EQ(letters, "llmmmppss");
}

TEST_F(ResultViewsTest, FilterShowsWholeGroupsWithAMatchingPathIgnoringCase) {
    ScanTree();
    auto* filter = Find<QLineEdit>(form, "FilterEdit");
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("Filter by path"));
    // Only the path of a/Dup/deep/p2 matches; p1 shows because it is in the same group.
    QTest::keyClicks(filter, "dup/DEEP");
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"p1", "p2"}));
    QTest::keyClicks(filter, "x");
    EXPECT_TRUE(ShownNames().empty());

    filter->setText("m2");
    EXPECT_EQ(ShownNames().size(), 3u) << "the group shows whole";
    // The order changes under the filter; the hidden rows stay hidden.
    ClickHeader(FilesModel::FileSizeColumn);
    EXPECT_EQ(ShownNames().size(), 3u);
    filter->clear();
    EXPECT_EQ(ShownNames().size(), 9u);
}

TEST_F(ResultViewsTest, EveryRemovalQuestionCountsCheckedRowsTheFilterHides) {
    ScanTree();
    Find<QAction>(form, "SmartSelect1")->trigger();
    Find<QLineEdit>(form, "FilterEdit")->setText("deep");
    // Behind the filter are the groups s, m and l. With one copy of each left unchecked, two of m
    // and one each of s and l are checked there, which makes the four in the message.
    for (const char* button :
         {"TrashToolButton", "RemoveToolButton", "HardLinkToolButton", "CloneToolButton"}) {
        // Answering No keeps the list as it is, so the next button is tried on the same nine rows.
        dialogs.confirmAnswers.push_back(ConfirmAnswer::No);
        const std::size_t asked = dialogs.confirmationDetails.size();
        Click(form, button);
        ASSERT_EQ(dialogs.confirmationDetails.size(), asked + 1) << button;
        EXPECT_TRUE(
            dialogs.confirmationDetails.back().contains("4 of them are hidden by the filter"))
            << button << ": " << dialogs.confirmationDetails.back().toStdString();
    }
    EXPECT_EQ(form.Files().Count(), 9);
}

TEST_F(ResultViewsTest, CheckInFolderKeepsOneCopyPerGroupUnlessTheUserAgrees) {
    ScanTree();
    struct Case {
        ConfirmAnswer answer;
        std::vector<std::string> checkedOutsideP;
        std::size_t checkedOfP;  // both copies of p are under the folder
    };
    // Under a/Dup lie s2, m2 and both copies of p, so only group p would lose its last unchecked
    // copy. No keeps one p back, Yes checks both, and Cancel checks nothing, not even m2 and s2.
    const Case cases[] = {
        {ConfirmAnswer::No, {"m2", "s2"}, 1},
        {ConfirmAnswer::Yes, {"m2", "s2"}, 2},
        {ConfirmAnswer::Cancel, {}, 0},
    };
    for (const Case& c : cases) {
        // Marks of the case before would otherwise be counted in this one.
        Find<QAction>(form, "UncheckAll1")->trigger();
        dialogs.confirmAnswers.push_back(c.answer);
        const std::size_t asked = dialogs.confirmations.size();
        CheckInFolder("a/Dup");
        EXPECT_EQ(dialogs.confirmations.size(), asked + 1);
        EXPECT_EQ(dialogs.confirmations.back(), QStringLiteral("Check every copy of 1 group too?"));
        EXPECT_TRUE(dialogs.confirmationDefaultNo.back());
        std::vector<std::string> outside;
        std::size_t ofP = 0;
        for (const std::string& name : CheckedNames())
            name[0] == 'p' ? void(++ofP) : outside.push_back(name);
        EXPECT_EQ(outside, c.checkedOutsideP);
        EXPECT_EQ(ofP, c.checkedOfP);
    }

    // Uncheck in Folder takes the sub-folders too and leaves the rest.
    Find<QAction>(form, "CheckAll1")->trigger();
    dialogs.folderAnswers.push_back(QString::fromStdString(tree.Path("a/Dup")));
    Find<QAction>(form, "UncheckInFolder1")->trigger();
    EXPECT_EQ(CheckedNames(), (std::vector<std::string>{"l1", "l2", "m1", "m3", "s1"}));
}

TEST_F(ResultViewsTest, CheckInFolderAsksNothingWhenEveryGroupKeepsACopy) {
    ScanTree();
    Find<QAction>(form, "UncheckAll1")->trigger();
    // p1 lies one folder up and stays unchecked, so no group is checked whole.
    CheckInFolder("a/Dup/deep");
    EXPECT_TRUE(dialogs.confirmations.empty());
    EXPECT_EQ(CheckedNames(), (std::vector<std::string>{"p2"}));
}

}  // namespace
}  // namespace vz::test
