// Catalogues through the window: one written of a folder row is the one vevizodav-scan
// writes, a catalogue row's copies are the ones vevizodav-scan --against lists, and no such
// copy can be checked.
#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ToolRun.h"
#include "tests/ui/MarkedGroups.h"
#include "tests/ui/WindowDriver.h"
#include "ui/FilesModel.h"

namespace vz::test {
namespace {

// The index returned is also the row in the window's list, which is how the callers use it. The
// first match wins, and a path that is not listed gives -1, which is no row and must not be used
// as an index.
int RowOfPath(const ScanResult& result, const std::string& path) {
    for (std::size_t i = 0; i < result.files.size(); ++i)
        if (result.Path(i) == path) return static_cast<int>(i);
    return -1;
}

// drive/ goes away once catalogued; local/ holds a copy of its "one", a file of "two"'s size
// with other bytes, and a file found nowhere.
class CatalogueTest : public WindowOnTree {
protected:
    // Files "two two" and "two twx" are both 7 bytes and differ in the last one, so size alone
    // would pair local/y with drive/sub/b and the content has to keep them apart. Of the files
    // made here, "one" is the only content that occurs twice.
    CatalogueTest() {
        for (const char* folder : {"drive", "drive/sub", "local"}) tree.Folder(folder);
        tree.File("drive/a", "one");
        tree.File("drive/sub/b", "two two");
        tree.File("drive/sub/c", "three");
        tree.File("local/x", "one");
        tree.File("local/y", "two twx");
        tree.File("local/z", "found nowhere");
    }

    std::string P(const std::string& relative) const { return tree.Path(relative); }
    QTableWidget* Folders() { return Find<QTableWidget>(form, "FolderListView"); }

    // Reads drive/ from the disk, so it has to run before a test removes that folder. The ASSERT
    // inside returns from this helper and not from the calling test.
    void WriteByTool(const std::string& catalogue) {
        const ToolRun run = RunProgram(VZ_SCAN_TOOL, {"--catalog", catalogue, P("drive")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    // The answer is queued before the action is triggered, because the dialog it opens takes its
    // file name from there.
    void AddCatalogue(const std::string& catalogue) {
        dialogs.catalogueAnswers.push_back(QString::fromStdString(catalogue));
        Find<QAction>(form, "AddCatalogue1")->trigger();
    }

    // Every row but when it was made, in one order.
    static std::string Rows(const std::string& catalogue) {
        // ORDER BY 2, 3 sorts by folder and then path, so two catalogues filled in a different
        // order still give equal text. The hash goes through hex() because raw bytes would not
        // survive as lines of text. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        const ToolRun run =
            RunProgram("/usr/bin/sqlite3",
                       {catalogue,
                        "SELECT d.label, d.folder, f.path, f.size, f.mtime_ns, hex(f.sha256) "
                        "FROM files f JOIN drives d ON d.id = f.drive ORDER BY 2, 3"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }
};

TEST_F(CatalogueTest, AFolderRowIsCataloguedAsTheToolCataloguesIt) {
    if (std::system("test -x /usr/bin/sqlite3") != 0) GTEST_SKIP() << "no sqlite3";
    AddFolder(form, dialogs, P("drive"));
    Folders()->setCurrentCell(0, 0);
    dialogs.catalogueAnswers.push_back(QString::fromStdString(P("window.vzcat")));
    QEventLoop loop;
    // The signal is connected before the action is triggered, so that it cannot be emitted
    // unheard. If it does not come, the timer fails the test and ends the loop after a minute
    // instead of hanging the run. With the loop as its context, the timer's callback is dropped
    // once the loop is gone.
    QObject::connect(&form, &TCloneForm::CatalogueWritten, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(1), &loop, [&loop] {
        ADD_FAILURE() << "the catalogue was not written";
        loop.quit();
    });
    Find<QAction>(form, "CatalogueFolder1")->trigger();
    loop.exec();
    EXPECT_TRUE(dialogs.errors.empty());
    WriteByTool(P("tool.vzcat"));
    const std::string rows = Rows(P("window.vzcat"));
    // One line for each of drive/a, drive/sub/b and drive/sub/c. Without this count, two empty
    // outputs would pass as equal below.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3) << rows;
    EXPECT_EQ(rows, Rows(P("tool.vzcat")));
}

TEST_F(CatalogueTest, ACatalogueRowGroupsAsTheToolsScanAgainstIt) {
    WriteByTool(P("drive.vzcat"));
    // From here on the catalogue is the one source for what drive/ held, so a match cannot come
    // from reading the drive's files.
    std::filesystem::remove_all(P("drive"));
    AddFolder(form, dialogs, P("local"));
    AddCatalogue(P("drive.vzcat"));
    ASSERT_EQ(Folders()->rowCount(), 2);
    EXPECT_TRUE(form.IsCatalogueRow(1));
    EXPECT_FALSE(Folders()->item(1, 0)->icon().isNull());
    EXPECT_EQ(form.CatalogueRowFiles(), std::vector<std::string>{P("drive.vzcat")});
    Click(form, "ScanToolButton");
    const ToolRun run = RunProgram(
        VZ_SCAN_TOOL, {"--no-cache", "--hidden", "--against", P("drive.vzcat"), P("local")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<MarkedGroup> groups = WindowGroups(form);
    // The group is the catalogue's drive/a with local/x. local/y has the size of drive/sub/b but
    // not its bytes, and the other files have no partner.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups, ToolGroups(run.out));
    EXPECT_TRUE(groups[0].count("1 " + P("local/x")));
    EXPECT_EQ(form.Files().Result().folders.size(), 2u);
}

TEST_F(CatalogueTest, ACataloguesCopyIsNeverChecked) {
    // Unlike in the neighbouring tests, drive/ stays on the disk here: a catalogue's row refuses
    // the mark even while the file it names still exists.
    WriteByTool(P("drive.vzcat"));
    AddFolder(form, dialogs, P("local"));
    AddCatalogue(P("drive.vzcat"));
    Click(form, "ScanToolButton");
    ASSERT_EQ(form.Files().Count(), 2);
    // Row 0 has to be the catalogue's copy, or the checks below would be made on local/x.
    ASSERT_TRUE(form.Files().File(0).catalogue);
    const QModelIndex box = form.Files().index(0, FilesModel::FileNameColumn);
    EXPECT_FALSE(form.Files().setData(box, Qt::Checked, Qt::CheckStateRole));
    // Looked at after each command and not once at the end: a mark wrongly set by CheckAll1 would
    // be taken off again by InvertMarks1 and go unnoticed.
    for (const char* command : {"CheckAll1", "InvertMarks1", "KeepNewest1", "KeepOldest1"}) {
        Find<QAction>(form, command)->trigger();
        EXPECT_FALSE(form.Files().File(0).checked) << command;
    }
}

// Catalogue rows alone, no folder: the drives' own duplicates, as the tool lists them with
// no FOLDER, and nothing to act on.
TEST_F(CatalogueTest, CatalogueRowsAloneListWhatTheDrivesHoldTwice) {
    // Gives drive/a a second copy on the same drive. It has to exist before the catalogue is
    // written, and makes the one group of two expected below.
    tree.File("drive/sub/d", "one");
    WriteByTool(P("drive.vzcat"));
    std::filesystem::remove_all(P("drive"));
    AddCatalogue(P("drive.vzcat"));
    Click(form, "ScanToolButton");
    EXPECT_TRUE(dialogs.errors.empty());
    const ToolRun run = RunProgram(VZ_SCAN_TOOL, {"--against", P("drive.vzcat")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<MarkedGroup> groups = WindowGroups(form);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups, ToolGroups(run.out));
    EXPECT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(form.Files().Counts().checked, 0);
    EXPECT_FALSE(Find<QAbstractButton>(form, "RemoveToolButton")->isEnabled());
}

// With drive/ gone, nothing here proves local/x's content: it goes only when the user trusts
// the catalogue's SHA-256, and then to the trash even from a deletion, while a group with a
// copy here is deleted as asked.
TEST_F(CatalogueTest, AFileWhoseOnlyOtherCopyIsACataloguesGoesOnlyToTheTrashAndOnlyWhenTrusted) {
    tree.Folder("data");
    // The home trash is the folder Trash under XDG_DATA_HOME, so this keeps trashed files inside
    // the test's tree, where the checks below look for them.
    const ScopedEnv dataHome("XDG_DATA_HOME", P("data"));
    WriteByTool(P("drive.vzcat"));
    std::filesystem::remove_all(P("drive"));
    AddFolder(form, dialogs, P("local"));
    AddCatalogue(P("drive.vzcat"));
    // The refusal comes first because it leaves local/x in place for the second round; the trusted
    // round takes it away.
    for (const bool trust : {false, true}) {
        SCOPED_TRACE(trust ? "trusted" : "not trusted");
        // Each round deletes one of this pair, so both are written anew before the scan. With the
        // catalogue's copy and local/x they make the four rows expected.
        tree.File("local/u", "a pair here");
        tree.File("local/v", "a pair here");
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 4);
        const ScanResult& result = form.Files().Result();
        const int x = RowOfPath(result, P("local/x"));
        ASSERT_GE(x, 0);
        ASSERT_TRUE(form.Files().File(x).checked);
        // A group's files lie together from begin on, and the catalogue's copy is the first of
        // local/x's group.
        const std::uint32_t first = result.groups[result.files[x].group].begin;
        ASSERT_TRUE(result.files[first].catalogue);
        const std::string folder = result.FolderOf(first);
        // The folder of a catalogue's file starts with the drive's name and ":/". For a folder
        // "disk:/sub", find gives 4 and substr leaves "disk", the name the questions use.
        const QString drive = QString::fromStdString(folder.substr(0, folder.find(":/")));
        dialogs.confirmations.clear();
        dialogs.confirmationDetails.clear();
        dialogs.confirmationDefaultNo.clear();
        // The first answer agrees to the removal, the second is for the question about trust. The
        // lists cleared above make index 1 that second question in both rounds.
        dialogs.confirmAnswers = {ConfirmAnswer::Yes,
                                  trust ? ConfirmAnswer::Yes : ConfirmAnswer::No};
        Click(form, "RemoveToolButton");
        ASSERT_EQ(dialogs.confirmations.size(), 2u);
        EXPECT_EQ(dialogs.confirmations[1],
                  QStringLiteral("Trust the catalogue of %1?").arg(drive));
        const QString& details = dialogs.confirmationDetails[1];
        EXPECT_TRUE(
            details.contains(QStringLiteral("other copy is on %1,").arg(drive)) &&
            details.contains(QStringLiteral("matched by SHA-256, not compared byte for byte")))
            << details.toStdString();
        EXPECT_TRUE(dialogs.confirmationDefaultNo[1]);
        EXPECT_EQ(std::filesystem::exists(P("local/x")), !trust);
        EXPECT_EQ(std::filesystem::exists(P("data/Trash/files/x")), trust);
        // The two bools add up to 1 when exactly one of the pair is left. This holds in both
        // rounds, so refusing trust spares local/x without stopping the rest of the removal.
        EXPECT_EQ(std::filesystem::exists(P("local/u")) + std::filesystem::exists(P("local/v")), 1);
        // The pair's removed file must not turn up in the trash: being sent there is for local/x
        // alone.
        EXPECT_FALSE(std::filesystem::exists(P("data/Trash/files/u")) ||
                     std::filesystem::exists(P("data/Trash/files/v")));
        if (trust) continue;
        // The row is looked up again because the removal took a file off the list, which can shift
        // the rows after it.
        const int kept = RowOfPath(form.Files().Result(), P("local/x"));
        const QString tip =
            form.Files().data(form.Files().index(kept, 0), Qt::ToolTipRole).toString();
        EXPECT_TRUE(
            tip.contains(QStringLiteral("its other copy is on %1, not here to compare").arg(drive)))
            << tip.toStdString();
    }
}

}  // namespace
}  // namespace vz::test
