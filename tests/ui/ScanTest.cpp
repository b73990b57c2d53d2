/*
 * Runs whole scans through the real window and checks what it shows during a scan and after it
 * ends, is cancelled, fails or is closed. Tests build a tree, add its folders and start the scan;
 * to act in the middle of it they first set a hook that the window calls for the files it shows,
 * or a timer. StateOf copies the state of the widgets, so a picture taken in a hook can be judged
 * later, and ExpectIdle checks that the window is back at rest.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "cache/ChecksumCache.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

// The order counts: ExpectIdle compares the enabled flags by position, and the third is the delete
// button, which depends on the checked rows.
const char* const kToolButtons[] = {"ScanToolButton", "OptionsToolButton", "RemoveToolButton",
                                    "AddFolderToolButton", "RemoveFolderToolButton"};

struct WindowState {
    bool logPanelShown = false;
    std::vector<bool> toolButtonsEnabled;
    bool pagesEnabled = false;
    QString pathPanel, fileNamePanel;
};

WindowState StateOf(TCloneForm& form) {
    WindowState state;
    // isHidden tells whether the panel itself was hidden; isVisible would be false for it as long
    // as the form is not shown.
    state.logPanelShown = !Find<QWidget>(form, "LogPanel")->isHidden();
    for (const char* name : kToolButtons)
        state.toolButtonsEnabled.push_back(Find<QToolButton>(form, name)->isEnabled());
    state.pagesEnabled = Find<QTabWidget>(form, "PageControl")->isEnabled();
    state.pathPanel = Find<QLabel>(form, "PathPanel")->text();
    state.fileNamePanel = Find<QLabel>(form, "FileNamePanel")->text();
    return state;
}

// The delete button is on only while something is checked.
void ExpectIdle(TCloneForm& form) {
    const WindowState state = StateOf(form);
    EXPECT_FALSE(state.logPanelShown);
    const bool anyChecked = form.Files().Counts().checked > 0;
    EXPECT_EQ(state.toolButtonsEnabled, (std::vector<bool>{true, true, anyChecked, true, true}));
    EXPECT_EQ(state.pathPanel, "");
    EXPECT_EQ(state.fileNamePanel, "");
}

class ScanTest : public WindowOnTree {
protected:
    // The tests read the result as soon as this returns, so Click has to come back only after the
    // scan has ended. The test of a window destroyed in mid scan therefore clicks the button
    // directly.
    void Scan() { Click(form, "ScanToolButton"); }

    // The status bar's words once the display had its turn to refresh.
    QString StatusText() {
        QTest::qWait(40);
        auto* panel = Find<QLabel>(form, "CountsPanel");
        // A hidden panel gives a word of its own, so leftover text can't pass for text on show.
        return panel->isHidden() ? QStringLiteral("(hidden)") : panel->text();
    }

    // Listed folders x, y and z, each holding a pair of files.
    void AddThreeFoldersWithAPair() {
        // The content differs from folder to folder, which makes three groups of two. A file has 6
        // bytes, as in "pair x", so the three spare copies give the 18 bytes expected below.
        for (const char* folder : {"x", "y", "z"}) {
            tree.Folder(folder);
            tree.File(std::string(folder) + "/1", std::string("pair ") + folder);
            tree.File(std::string(folder) + "/2", std::string("pair ") + folder);
            AddFolder(form, dialogs, tree.Path(folder));
        }
    }

    // Folder a, holding the files 1 and 2 with the same content.
    void AddFolderWithAPair() {
        tree.Folder("a");
        tree.File("a/1", "pair");
        tree.File("a/2", "pair");
        AddFolder(form, dialogs, tree.Path("a"));
    }
};

TEST_F(ScanTest, DuplicateGroupsBecomeShadedCheckedRows) {
    tree.Folder("a");
    tree.Folder("a/sub");
    tree.File("a/one.txt", "same words");
    tree.File("a/sub/two.txt", "same words");
    tree.File("a/three.bin", std::string(1500, 'x'));
    tree.File("a/sub/four.bin", std::string(1500, 'x'));
    tree.File("a/sub/five.bin", std::string(1500, 'x'));
    tree.File("a/six", "0123456789abc");
    tree.File("a/sub/seven", "0123456789abc");
    tree.File("a/unique", "nothing like it");
    AddFolder(form, dialogs, tree.Path("a"));
    Scan();

    FilesModel& files = form.Files();
    ASSERT_EQ(files.Count(), 7);
    // Looked up by name, so the order of the groups and of the rows within them is left open.
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"one.txt", {"10 Bytes", "a/"}},     {"two.txt", {"10 Bytes", "a/sub/"}},
        {"three.bin", {"1.50 KB", "a/"}},    {"four.bin", {"1.50 KB", "a/sub/"}},
        {"five.bin", {"1.50 KB", "a/sub/"}}, {"six", {"13 Bytes", "a/"}},
        {"seven", {"13 Bytes", "a/sub/"}}};
    int group = -1;
    int lastChecked = -1;
    for (int i = 0; i < files.Count(); ++i) {
        const ResultRow& row = RowOf(files.Result(), i);
        // A new checksum text starts a group. The counter begins at -1, so three groups end at 2,
        // and the shades go 0, 1, 0.
        const bool startsGroup = i == 0 || row.CrcText != RowOf(files.Result(), i - 1).CrcText;
        if (startsGroup) ++group;
        SCOPED_TRACE(row.FileName);
        // Stops the test before at() would throw for an unknown name.
        ASSERT_EQ(expected.count(row.FileName), 1u);
        EXPECT_EQ(row.SizeText, expected.at(row.FileName).first);
        EXPECT_EQ(row.FolderName, tree.Path(expected.at(row.FileName).second));
        EXPECT_EQ(row.PathBytes, row.FolderName + row.FileName);
        EXPECT_EQ(row.ImageIndex, group % 2);
        // The first row of a group is the copy to keep; the others start out checked.
        EXPECT_EQ(row.Checked, !startsGroup);
        if (row.Checked) lastChecked = i;
        // What the list shows is what the row holds.
        EXPECT_EQ(files.index(i, FilesModel::FileNameColumn).data().toString().toStdString(),
                  row.FileName);
        EXPECT_EQ(files.index(i, FilesModel::FolderNameColumn).data().toString().toStdString(),
                  row.FolderName);
        EXPECT_EQ(files.index(i, FilesModel::FileNameColumn).data(Qt::CheckStateRole).toInt(),
                  row.Checked ? Qt::Checked : Qt::Unchecked);
    }
    EXPECT_EQ(group, 2);
    auto* view = Find<QTableView>(form, "FilesListView");
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), lastChecked);
    EXPECT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 1);
    ExpectIdle(form);
}

TEST_F(ScanTest, BusyWhileWalkingWithOnlyTheToolButtonsDisabled) {
    tree.Folder("a");
    tree.File("a/file", "content");
    AddFolder(form, dialogs, tree.Path("a"));
    // Stays empty if the hook is never called, which the assertion after the scan catches.
    std::optional<WindowState> during;
    form.SetFileShownHook([&](const std::string&) { during = StateOf(form); });
    Scan();

    ASSERT_TRUE(during);
    EXPECT_TRUE(during->logPanelShown);
    EXPECT_EQ(during->toolButtonsEnabled, std::vector<bool>(5, false));
    EXPECT_TRUE(during->pagesEnabled);
    ExpectIdle(form);
}

// Until a scan's rows are all in the list, a Scan Start reached by its handler (the key, a
// caller) starts nothing over it and says nothing.
TEST_F(ScanTest, ScanStartDuringAScanStartsNothingOverIt) {
    AddThreeFoldersWithAPair();
    // Calls the handler itself, since the button is disabled during a scan and a click would do
    // nothing.
    form.SetFileShownHook([&](const std::string&) { form.ScanToolButtonClick(); });
    Scan();

    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dialogs.informations.empty());
    EXPECT_EQ(StatusText(), "3 groups, 6 files (3 copies to keep), 3 checked: 18 Bytes to free");
    ExpectIdle(form);
}

TEST_F(ScanTest, WhileListingTheStatusBarCountsTheFilesAndFoldersShown) {
    AddThreeFoldersWithAPair();
    QString whileListing, pathShown;
    int filesShown = 0;
    form.SetFileShownHook([&](const std::string&) {
        // The third file is the first one in y, hence two folders. The counter has already reached
        // 3 when StatusText runs the event loop, so a report that comes in meanwhile counts on and
        // returns at once.
        if (++filesShown != 3) return;
        whileListing = StatusText();
        pathShown = Find<QLabel>(form, "PathPanel")->text();
    });
    Scan();

    EXPECT_EQ(whileListing, "Listing: 3 files in 2 folders");
    EXPECT_EQ(pathShown, QString::fromStdString(tree.Path("y/")));
    EXPECT_EQ(StatusText(), "3 groups, 6 files (3 copies to keep), 3 checked: 18 Bytes to free");
}

TEST_F(ScanTest, CancelWhileListingEndsTheScanWithNothingCompared) {
    AddThreeFoldersWithAPair();
    int filesShown = 0;
    // Without ReadAll the files are listed first and compared afterwards, so a cancel here leaves
    // nothing compared, not even the pair in x.
    CancelWhileReadingFile(form, 3, filesShown);
    Scan();

    EXPECT_EQ(filesShown, 3) << "the walk stops, also in the folders after y";
    EXPECT_EQ(form.Files().Count(), 0);
    EXPECT_EQ(StatusText(), "Scan cancelled — nothing was compared");
    EXPECT_TRUE(Find<QLabel>(form, "NoDuplicatesPanel")->isHidden())
        << "nothing was compared, so nothing can be said about duplicates";
    ExpectIdle(form);
}

TEST_F(ScanTest, CancelDuringTheWalkListsTheGroupsFoundSoFar) {
    form.Settings.ReadAll = true;  // the walk reads as it goes: what it read is grouped
    AddThreeFoldersWithAPair();
    // Cancel comes while the first file of y is being read.
    int filesShown = 0;
    CancelWhileReadingFile(form, 3, filesShown);
    Scan();

    EXPECT_EQ(filesShown, 3) << "the walk stops, also in the folders after y";
    // The pair in x is complete; of y only one file was reached, so it has no partner and forms no
    // group.
    ASSERT_EQ(form.Files().Count(), 2);
    EXPECT_EQ(RowOf(form.Files().Result(), 0).FolderName, tree.Path("x/"));
    EXPECT_EQ(RowOf(form.Files().Result(), 1).FolderName, tree.Path("x/"));
    ExpectIdle(form);
}

// Another program holds the checksum cache's lock: the window answers while the scan waits
// for it, and Cancel ends the scan, soon, with nothing compared.
TEST_F(ScanTest, ACacheLockedByAnotherProgramLeavesCancelWorking) {
    AddFolderWithAPair();
    Scan();  // makes the cache
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((DefaultCacheFolder() + "/checksums.sqlite").c_str(), &other),
              SQLITE_OK);
    // The transaction stays open during the whole scan; closing the connection rolls it back.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    bool cancelledWhileScanning = false;
    const auto start = std::chrono::steady_clock::now();
    // If the timer never fires, this value fails the check below.
    auto cancelledAfter = std::chrono::steady_clock::duration::max();
    // The timer needs the window's event loop. Were the window itself to wait for the lock, the
    // timer would fire too late for the limit of half of LockWait.
    QTimer::singleShot(100, &form, [&] {
        cancelledWhileScanning = form.ScanRunning();
        cancelledAfter = std::chrono::steady_clock::now() - start;
        Click(form, "CancelButton");
    });
    Scan();
    const auto took = std::chrono::steady_clock::now() - start;
    sqlite3_close(other);

    EXPECT_TRUE(cancelledWhileScanning);
    EXPECT_LT(cancelledAfter, ChecksumCache::LockWait / 2) << "answered during the wait";
    EXPECT_LT(took, 4 * ChecksumCache::LockWait) << "a bounded wait, not a hang";
    // The cache's warning is the one thing skipped.
    EXPECT_EQ(StatusText(),
              "Scan cancelled — nothing was compared; 1 file or folder could not be read (Skipped "
              "Files...)");
    ExpectIdle(form);
}

TEST_F(ScanTest, EachScanReplacesTheRowsOfTheLastOne) {
    AddFolderWithAPair();
    Scan();
    ASSERT_EQ(form.Files().Count(), 2);

    // Without its partner a/1 is no duplicate, so the two old rows must go and none come.
    std::remove(tree.Path("a/2").c_str());
    Scan();
    EXPECT_EQ(form.Files().Count(), 0);
    EXPECT_TRUE(dialogs.informations.empty());
}

TEST_F(ScanTest, WithoutFoldersAsksForOneAndKeepsTheRows) {
    AddFolderWithAPair();
    Scan();
    Find<QTableWidget>(form, "FolderListView")->setCurrentCell(0, 0);
    Click(form, "RemoveFolderToolButton");
    // Makes sure that the scan is what turns to page 1 afterwards.
    ASSERT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 0);

    Scan();
    EXPECT_EQ(dialogs.informations, std::vector<QString>({"Please select one Folder."}));
    EXPECT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 1);
    EXPECT_EQ(form.Files().Count(), 2);
}

TEST_F(ScanTest, AFailureEndsTheScanShowsItsMessageAndRestoresTheWindow) {
    AddFolderWithAPair();
    form.SetFileShownHook([](const std::string&) { throw std::runtime_error("Disk on fire"); });
    Scan();

    using Box = std::pair<QString, QString>;
    // The message of the exception gets a full stop.
    EXPECT_EQ(dialogs.errors, std::vector<Box>({{"Vevizodav", "Disk on fire."}}));
    EXPECT_EQ(form.Files().Count(), 0);
    ExpectIdle(form);
}

TEST_F(ScanTest, ClosingDuringAScanWaitsForItsEnd) {
    AddFolderWithAPair();
    form.show();
    bool closedAtOnce = true;
    form.SetFileShownHook([&](const std::string&) {
        // Only the first report asks to close, so a later one can't overwrite the answer. close()
        // returns false when the window refuses.
        if (!form.CloseRequested()) closedAtOnce = form.close();
    });
    Scan();

    EXPECT_FALSE(closedAtOnce);
    EXPECT_EQ(form.Files().Count(), 2) << "the scan ran to its end";
    EXPECT_FALSE(form.isVisible()) << "and then the window closed";
}

// The scan's thread must not outlive the window it reports to.
TEST(ScanThread, AWindowDestroyedMidScanStopsAndWaitsForItsScan) {
    TempTree tree;
    FakeDialogs dialogs;
    tree.Folder("a");
    // With two thousand files the scan should still be running when the form is destroyed, which
    // the assertion after the click confirms.
    for (int i = 0; i < 2000; ++i) tree.File("a/" + std::to_string(i), std::to_string(i % 7));
    auto form = std::make_unique<TCloneForm>(tree.Path("vevizodav.ini"));
    AddFolder(*form, dialogs, tree.Path("a"));
    int filesShown = 0;
    form->SetFileShownHook([&](const std::string&) { ++filesShown; });
    Find<QAbstractButton>(*form, "ScanToolButton")->click();  // not waited for
    ASSERT_TRUE(form->ScanInProgress());
    form.reset();
    // Delivers what is still queued, so a report sent to the destroyed window would be counted
    // here.
    QCoreApplication::processEvents();
    EXPECT_EQ(filesShown, 0) << "no report reaches the window once it is gone";
}

}  // namespace
}  // namespace vz::test
