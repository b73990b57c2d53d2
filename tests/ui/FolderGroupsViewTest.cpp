// The Duplicate Folders page: the folder groups of the window's scan, as vevizodav-scan
// --folders finds them, and a double-click on a folder showing its files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <set>
#include <string>

#include "support/ToolRun.h"
#include "tests/ui/WindowDriver.h"
#include "ui/FoldersModel.h"

namespace vz::test {
namespace {

// A copy with an empty file and a sub-folder, a renamed part of it lying inside, and a folder
// with one byte changed and one with a file more, which are neither.
class FolderGroupsViewTest : public WindowOnTree {
protected:
    FolderGroupsViewTest() {
        for (const char* folder : {"a", "a/Trip", "a/Trip/sub", "b", "b/Trip", "b/Trip/sub", "c",
                                   "c/Renamed", "d", "d/Changed", "d/More"})
            tree.Folder(folder);
        for (const char* top : {"a/Trip/", "b/Trip/"}) {
            tree.File(std::string(top) + "x", "xxxxxxxx");
            tree.File(std::string(top) + "sub/y", "yyyy");
            tree.File(std::string(top) + "e", "");
        }
        tree.File("a/own", "only in a");
        tree.File("b/own", "only in b");
        tree.File("c/own", "only in c");
        tree.File("d/pair1", "a pair of their own");
        tree.File("d/pair2", "a pair of their own");
        tree.File("c/Renamed/x2", "xxxxxxxx");
        tree.File("d/Changed/x", "xxxxxxxZ");
        tree.File("d/Changed/y", "yyyy");
        tree.File("d/More/x", "xxxxxxxx");
        tree.File("d/More/extra", "not anywhere else");
        for (const char* folder : {"a", "b", "c", "d"}) AddFolder(form, dialogs, tree.Path(folder));
        Click(form, "ScanToolButton");
    }

    QTableView* View() { return Find<QTableView>(form, "FoldersListView"); }
    QString Cell(int row, int column) {
        return View()->model()->index(row, column).data().toString();
    }

    // As vevizodav-scan --folders prints them: group, checked, relation, bytes, files, path;
    // the relation, files and path as the page shows them.
    std::string ShownLines() {
        const FoldersModel& model = form.FolderGroupsModel();
        std::string lines;
        for (int row = 0; row < model.rowCount(); ++row) {
            const FolderMember& member = model.Member(row);
            lines += std::to_string(model.Place(row).first + 1) + "\t" +
                     (member.checked ? "1" : "0") + "\t" +
                     Cell(row, FoldersModel::RelationColumn).toStdString() + "\t" +
                     std::to_string(member.bytes) + "\t" +
                     Cell(row, FoldersModel::FilesColumn).toStdString() + "\t" +
                     Cell(row, FoldersModel::FolderColumn).toStdString() + "\n";
        }
        return lines;
    }
};

TEST_F(FolderGroupsViewTest, ThePageListsTheGroupsTheScanToolFinds) {
    const ToolRun run = RunProgram(VZ_SCAN_TOOL, {"--no-cache", "--folders", tree.Path("a"),
                                                  tree.Path("b"), tree.Path("c"), tree.Path("d")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(run.out, "");
    EXPECT_EQ(ShownLines(), run.out);
    // Neither the changed folder nor the one with a file more is offered.
    for (int row = 0; row < View()->model()->rowCount(); ++row) {
        EXPECT_EQ(Cell(row, FoldersModel::FolderColumn).indexOf("/d/"), -1);
    }
}

TEST_F(FolderGroupsViewTest, GroupsAlternateShadesAndAnewScanReplacesThem) {
    const FoldersModel& model = form.FolderGroupsModel();
    ASSERT_GE(model.Groups().size(), 2u);
    std::set<std::pair<std::size_t, int>> shades;
    for (int row = 0; row < model.rowCount(); ++row)
        shades.emplace(model.Place(row).first,
                       View()->model()->index(row, 0).data(FoldersModel::ShadeRole).toInt());
    EXPECT_EQ(shades.size(), model.Groups().size());  // one shade a group
    EXPECT_NE(shades.begin()->second, std::next(shades.begin())->second);

    const std::size_t before = model.rowCount();
    Click(form, "ScanToolButton");
    EXPECT_EQ(static_cast<std::size_t>(model.rowCount()), before);
}

TEST_F(FolderGroupsViewTest, DoubleClickOnAFolderShowsItsFiles) {
    const int row = 1;  // a copy: the kept folder is first
    const QString path = Cell(row, FoldersModel::FolderColumn);
    const QModelIndex index = View()->model()->index(row, 0);
    View()->setCurrentIndex(index);
    emit View()->doubleClicked(index);
    auto* pages = Find<QTabWidget>(form, "PageControl");
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet2");
    EXPECT_EQ(Find<QLineEdit>(form, "FilterEdit")->text(), path);
    auto* files = Find<QTableView>(form, "FilesListView");
    int shown = 0;
    for (int i = 0; i < form.Files().Count(); ++i) {
        if (files->isRowHidden(i)) continue;
        ++shown;
        const ResultGroup& group = form.Files().Result().GroupOf(static_cast<std::size_t>(i));
        bool under = false;
        for (std::size_t f = group.begin; f < group.end; ++f)
            under =
                under || form.Files().Path(static_cast<int>(f)).rfind(path.toStdString(), 0) == 0;
        EXPECT_TRUE(under) << form.Files().Path(i);
    }
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, form.Files().Count());
}

// The page shows what the scan saw: a group whose folder lost a file leaves it, the rest stay.
TEST_F(FolderGroupsViewTest, AGroupLeavesWhenAFileOfItsFoldersIsRemoved) {
    const std::string trip = tree.Path("b/Trip/");
    const auto groupsWith = [&](const std::string& path) {
        std::size_t count = 0;
        for (const FolderGroup& group : form.FolderGroupsModel().Groups())
            for (const FolderMember& member : group.members) count += member.path == path;
        return count;
    };
    const std::size_t before = form.FolderGroupsModel().Groups().size();
    const std::size_t holding = groupsWith(trip);
    ASSERT_GE(holding, 1u);
    ASSERT_GT(before, holding);
    form.Files().Mark([&](ScanResult& result) {
        for (std::size_t i = 0; i < result.files.size(); ++i)
            result.files[i].checked = result.Path(i) == trip + "x";
    });
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Click(form, "RemoveToolButton");
    ASSERT_FALSE(Exists(trip + "x"));
    EXPECT_EQ(groupsWith(trip), 0u);
    EXPECT_EQ(form.FolderGroupsModel().Groups().size(), before - holding);
    EXPECT_EQ(View()->model()->rowCount(), form.FolderGroupsModel().rowCount());
}

// The page's checked folders go through the list's removal: the folders that stay are whole,
// the checked ones gone with their empty files and sub-folders, and the question counts them.
TEST_F(FolderGroupsViewTest, RemovingTheCheckedFoldersLeavesTheKeptOnesWhole) {
    const FoldersModel& model = form.FolderGroupsModel();
    std::vector<std::string> kept, checked;
    std::size_t files = 0;
    for (const FolderGroup& group : model.Groups())
        for (const FolderMember& member : group.members) {
            if (member.checked) {
                checked.push_back(member.path);
                files += member.files;
            } else if (member.relation == FolderRelation::Kept) {
                kept.push_back(member.path);
            }
        }
    ASSERT_FALSE(checked.empty());
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    auto* remove = Find<QAction>(form, "DeleteCheckedFolders1");
    remove->trigger();
    WaitForRemovalEnd(form);
    ASSERT_EQ(dialogs.confirmationDetails.size(), 1u);
    EXPECT_TRUE(dialogs.confirmationDefaultNo.back());
    EXPECT_EQ(dialogs.confirmationDetails.back().indexOf(
                  QString::number(checked.size()) +
                  (checked.size() == 1 ? " folder with " : " folders with ") +
                  QString::number(files) + (files == 1 ? " file" : " files")),
              0)
        << dialogs.confirmationDetails.back().toStdString();
    for (const std::string& folder : checked) EXPECT_FALSE(Exists(folder)) << folder;
    for (const char* file : {"a/Trip/x", "a/Trip/sub/y", "a/Trip/e", "a/own", "b/own"})
        EXPECT_TRUE(Exists(tree.Path(file))) << file;
    for (const std::string& folder : kept) EXPECT_TRUE(Exists(folder)) << folder;
    EXPECT_EQ(model.Checked().folders, 0);
}

// A folder that may not be checked says why, and its check box cannot be set.
TEST_F(FolderGroupsViewTest, AFolderNotOfferedSaysWhy) {
    const FoldersModel& model = form.FolderGroupsModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        const FolderMember& member = model.Member(row);
        const QString note = Cell(row, FoldersModel::NoteColumn);
        const QModelIndex folder = View()->model()->index(row, FoldersModel::FolderColumn);
        if (member.relation == FolderRelation::Kept) {
            EXPECT_EQ(note, "Stays");
        } else if (!member.notOffered.empty()) {
            EXPECT_TRUE(note.startsWith("Not offered: ")) << note.toStdString();
            EXPECT_FALSE(View()->model()->flags(folder) & Qt::ItemIsUserCheckable);
        } else {
            EXPECT_TRUE(View()->model()->flags(folder) & Qt::ItemIsUserCheckable);
        }
    }
}

// A file changed since the scan has no copy any more: it stays, and so does its folder, while
// its folder's other files go.
TEST_F(FolderGroupsViewTest, AFileChangedSinceTheScanStaysWithItsFolder) {
    tree.File("b/Trip/x", "xxxxxxxZ");
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Find<QAction>(form, "DeleteCheckedFolders1")->trigger();
    WaitForRemovalEnd(form);
    EXPECT_EQ(ReadText(tree.Path("b/Trip/x")), "xxxxxxxZ");
    EXPECT_FALSE(Exists(tree.Path("b/Trip/sub/y")));
    EXPECT_FALSE(Exists(tree.Path("b/Trip/e")));
    for (const char* file : {"a/Trip/x", "a/Trip/sub/y", "a/Trip/e"})
        EXPECT_TRUE(Exists(tree.Path(file))) << file;
}

// A hard link takes the place of each file, to its copy at the same relative path in the
// folder that stays; every folder and path stays.
TEST_F(FolderGroupsViewTest, HardLinksReplaceTheCheckedFoldersFiles) {
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Find<QAction>(form, "LinkCheckedFolders1")->trigger();
    WaitForRemovalEnd(form);
    const auto inode = [&](const char* file) {
        struct stat st = {};
        EXPECT_EQ(::lstat(tree.Path(file).c_str(), &st), 0) << file;
        return st.st_ino;
    };
    EXPECT_EQ(inode("b/Trip/x"), inode("a/Trip/x"));
    EXPECT_EQ(inode("b/Trip/sub/y"), inode("a/Trip/sub/y"));
    EXPECT_EQ(inode("c/Renamed/x2"), inode("a/Trip/x"));
}

}  // namespace
}  // namespace vz::test
