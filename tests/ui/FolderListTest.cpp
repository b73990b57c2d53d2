/*
 * Drives the window's folder list through its buttons, menu actions, keys and hand-made drag
 * events, then the folder browser on its own. The window tests work on a temporary folder tree and
 * a fake for the dialogs: answers are queued there before the click that asks for them, and what
 * was asked is read back afterwards. The listed folders are checked through FolderRows. The
 * browser tests open a real modal dialog instead, which blocks its caller, so the timer that
 * answers it has to be queued before the call.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

class FolderListTest : public WindowOnTree {
protected:
    FolderListTest() {
        // These names differ only in letter case, so the tests need a file system on which they
        // are two folders.
        tree.Folder("Photos");
        tree.Folder("photos");
    }
};

TEST_F(FolderListTest, ChosenFoldersAreListedOnceWithLetterCaseCounting) {
    // Starting on the second page lets the last check of index 0 show that adding a folder turned
    // back to the list.
    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    AddFolder(form, dialogs, tree.Path("Photos"));
    AddFolder(form, dialogs, tree.Path("photos"));
    AddFolder(form, dialogs, tree.Path("Photos"));
    // This folder was never created, so it may be chosen but must not be listed.
    AddFolder(form, dialogs, tree.Path("gone"));
    dialogs.folderAnswers.push_back(std::nullopt);
    Click(form, "AddFolderToolButton");

    EXPECT_EQ(FolderRows(form), QStringList({QString::fromStdString(tree.Path("Photos")),
                                             QString::fromStdString(tree.Path("photos"))}));
    // The repeated folder became the selected row again.
    auto* list = Find<QTableWidget>(form, "FolderListView");
    // Row 1, "photos", was added in between, so only the repeated "Photos" can have brought the
    // selection back to row 0. With nothing selected, value(0) gives an invalid index whose row is
    // -1, and the check fails without reading past the end.
    EXPECT_EQ(list->selectionModel()->selectedRows().value(0).row(), 0);
    // Each browser opened on the folder chosen before; a cancelled one changes nothing.
    ASSERT_EQ(dialogs.browsedFrom.size(), 5u);
    EXPECT_EQ(dialogs.browsedFrom[0], QString());
    // Entry 3 belongs to the browser answered with "gone"; it opened on the third answer, the
    // repeated "Photos".
    EXPECT_EQ(dialogs.browsedFrom[3], QString::fromStdString(tree.Path("Photos")));
    // A folder that could not be listed is still remembered as the last one, and the cancelled
    // browser after it did not clear it.
    EXPECT_EQ(form.LastFolder, QString::fromStdString(tree.Path("gone")));
    EXPECT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 0);
    // Neither the repeated folder nor the missing one brings up a message.
    EXPECT_TRUE(dialogs.informations.empty());
}

TEST_F(FolderListTest, RemoveDeletesTheSelectedRowOrAsksForOne) {
    Click(form, "RemoveFolderToolButton");
    EXPECT_TRUE(dialogs.informations.empty()) << "an empty list says nothing";

    AddFolder(form, dialogs, tree.Path("Photos"));
    AddFolder(form, dialogs, tree.Path("photos"));
    auto* list = Find<QTableWidget>(form, "FolderListView");
    list->setCurrentCell(0, 0);
    Click(form, "RemoveFolderToolButton");
    EXPECT_EQ(FolderRows(form), QStringList({QString::fromStdString(tree.Path("photos"))}));

    // One row stays listed but none is selected, which must ask for a selection, unlike the empty
    // list above. The page is switched as well, so that the return to page 0 can be seen.
    list->clearSelection();
    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    Click(form, "RemoveFolderToolButton");
    EXPECT_EQ(dialogs.informations, std::vector<QString>({"Please select one Folder."}));
    EXPECT_EQ(FolderRows(form).size(), 1);
    EXPECT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 0);
}

// Three folders listed, the window shown and active for keys and drops.
class FolderOrderTest : public WindowOnTree {
protected:
    void SetUp() override {
        // Folder "d" exists on disk but is not listed, which leaves a new folder for the drop test
        // to add.
        for (const char* name : {"a", "b", "c", "d"}) tree.Folder(name);
        for (const char* name : {"a", "b", "c"}) AddFolder(form, dialogs, tree.Path(name));
        form.show();
        form.activateWindow();
        // Shortcuts and focus need an active window. The ASSERT can stand here because SetUp
        // returns void; a constructor could not hold it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        List()->setFocus();
    }

    QTableWidget* List() { return Find<QTableWidget>(form, "FolderListView"); }

    // Folder rows by their last letter, "abc".
    std::string Order() {
        std::string order;
        // One character per row is enough because the folder names are single letters and the
        // listed paths have no trailing slash.
        for (const QString& row : FolderRows(form)) order += row.back().toLatin1();
        return order;
    }

    // A drag entering the list, moving to `at` and dropped there, as a file manager or the list
    // itself would send it.
    void DropAt(const QMimeData& data, QPoint at) {
        // An item view takes its drag events through the viewport, whose coordinates are also the
        // ones that visualRect gives.
        QWidget* area = List()->viewport();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        // Enter, move and drop are sent in the order of a real drag, since a view may prepare in
        // the earlier events what the drop relies on. The same point serves for the three.
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &drop);
    }

    // Above or below the middle of a row; past the last row for the list's empty end.
    QPoint Near(int row, bool above) {
        // This is a point near the bottom edge, which is empty only while the rows do not fill the
        // viewport.
        if (row >= List()->rowCount()) return {5, List()->viewport()->height() - 3};
        const QRect cell = List()->visualRect(List()->model()->index(row, 0));
        // Two pixels inside the edge keeps the point within the row, yet clearly in its upper or
        // lower part.
        return {cell.center().x(), above ? cell.top() + 2 : cell.bottom() - 2};
    }
};

TEST_F(FolderOrderTest, MoveUpAndDownShiftTheSelectedFolderAndStopAtTheEnds) {
    // The cases share one list, and each starts from the order the one before left. From "abc",
    // row 2 up gives "acb", then row 1 up gives "cab"; row 0 up changes nothing. Row 0 down gives
    // "acb" again, and row 2 down changes nothing. Reordering the cases would change the expected
    // strings.
    const struct {
        int selected;
        Qt::Key key;
        const char* order;
        int selectedAfter;
    } cases[] = {
        {2, Qt::Key_Up, "acb", 1},   {1, Qt::Key_Up, "cab", 0},   {0, Qt::Key_Up, "cab", 0},
        {0, Qt::Key_Down, "acb", 1}, {2, Qt::Key_Down, "acb", 2},
    };
    for (const auto& c : cases) {
        List()->setCurrentCell(c.selected, 0);
        QTest::keyClick(List(), c.key, Qt::AltModifier);
        EXPECT_EQ(Order(), c.order)
            << "row " << c.selected << (c.key == Qt::Key_Up ? " up" : " down");
        // The moved folder stays current, so repeated presses carry the same folder on.
        EXPECT_EQ(List()->currentRow(), c.selectedAfter);
    }
    List()->setCurrentCell(0, 0);
    Find<QAction>(form, "MoveDown1")->trigger();  // the pop-up's item does the same
    EXPECT_EQ(Order(), "cab");

    // From the result list the keys leave the folders alone.
    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    QWidget* files = Find<QWidget>(form, "FilesListView");
    files->setFocus();
    // Row 1 could move up, so an unchanged order shows that the focus decides, not the lack of a
    // row to move.
    List()->setCurrentCell(1, 0);
    QTest::keyClick(files, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Order(), "cab");
}

TEST_F(FolderOrderTest, KeepByFolderOrderFollowsTheOrderTheUserGave) {
    // Equal content in the three folders makes one group of three, with one copy for each listed
    // folder.
    for (const char* name : {"a/same", "b/same", "c/same"}) tree.File(name, "one content");
    // The second trigger needs the folder to stay selected after the first: "abc" becomes "acb",
    // then "cab". Folder "c" is last by name, so keeping its copy cannot come from sorting the
    // paths.
    List()->setCurrentCell(2, 0);
    Find<QAction>(form, "MoveUp1")->trigger();
    Find<QAction>(form, "MoveUp1")->trigger();
    ASSERT_EQ(Order(), "cab");
    Click(form, "ScanToolButton");
    ASSERT_EQ(form.Files().Count(), 3);
    Find<QAction>(form, "KeepByFolderOrder1")->trigger();
    for (int i = 0; i < 3; ++i) {
        const std::string path = vz::RowOf(form.Files().Result(), i).PathBytes;
        EXPECT_EQ(vz::RowOf(form.Files().Result(), i).Checked, path != tree.Path("c/same")) << path;
    }
}

TEST_F(FolderOrderTest, ARowDraggedWithinTheListGoesWhereItIsDropped) {
    // These cases build on one another too. From "abc", dragging c above row 0 gives "cab";
    // dragging c below row 1, which is a, gives "acb"; dragging a to the end gives "cba". A near
    // value of 3 equals the row count, which Near turns into the empty end.
    const struct {
        int dragged;
        int near;
        bool above;
        const char* order;
    } cases[] = {
        {2, 0, true, "cab"},   // over the top half of the first row
        {0, 1, false, "acb"},  // over the bottom half of the second
        {0, 3, false, "cba"},  // on the empty end of the list
        {1, 1, true, "cba"},   // onto itself
    };
    for (const auto& c : cases) {
        // The model hands over ownership of the data it creates; the pointer frees it after the
        // drop, while the events only borrow it.
        const std::unique_ptr<QMimeData> data(
            List()->model()->mimeData({List()->model()->index(c.dragged, 0)}));
        ASSERT_NE(data, nullptr);
        EXPECT_FALSE(data->hasUrls()) << "a file manager could move the folder itself";
        DropAt(*data, Near(c.near, c.above));
        EXPECT_EQ(Order(), c.order) << "row " << c.dragged << " near " << c.near;
    }
}

TEST_F(FolderOrderTest, FoldersDroppedFromAFileManagerAreListedOnce) {
    tree.File("plain", "not a folder");
    QMimeData data;
    // Of the five addresses only "d" is a new folder. The others are a plain file, a folder
    // already listed, a missing path and a web address, and they must be passed over without
    // stopping the rest.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree.Path("d"))),
                  QUrl::fromLocalFile(QString::fromStdString(tree.Path("plain"))),
                  QUrl::fromLocalFile(QString::fromStdString(tree.Path("a"))),
                  QUrl::fromLocalFile(QString::fromStdString(tree.Path("gone"))),
                  QUrl(QStringLiteral("https://example.com/folder"))});
    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    // The point lies over the first row, yet the new folder is expected at the end: "abcd".
    DropAt(data, Near(0, true));
    EXPECT_EQ(Order(), "abcd");
    EXPECT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 0);
    EXPECT_TRUE(dialogs.informations.empty());
}

// The real browser, answered by a user who goes to a folder and presses Choose.
QString BrowseTo(const QString& startFolder, const QString& goTo, QString* openedOn) {
    // The timer fires once the dialog runs its own event loop. The pointer is captured by value,
    // so the string it points to has to outlive the browser call.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        *openedOn = dialog->directory().absolutePath();
        dialog->setDirectory(goTo);
        // QFileDialog declares accept as protected while QDialog has it public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();  // as the Choose button does
    });
    QString folder = startFolder;
    if (!BrowseForFolder(nullptr, "Please select one folder.", folder)) return "(cancelled)";
    return folder;
}

TEST(BrowseForFolder, OpensOnTheLastFolderAndReturnsItsPathWithoutTrailingSlash) {
    TempTree tree;
    tree.Folder("start");
    tree.Folder("chosen");
    const QString start = QString::fromStdString(tree.Path("start"));
    QString openedOn;
    EXPECT_EQ(BrowseTo(start, QString::fromStdString(tree.Path("chosen/")), &openedOn),
              QString::fromStdString(tree.Path("chosen")));
    EXPECT_EQ(openedOn, start);
    // The root keeps its slash, because that slash is the whole path.
    EXPECT_EQ(BrowseTo(start, "/", &openedOn), "/");
}

TEST(BrowseForFolder, StartsInTheHomeFolderUntilAFolderWasChosen) {
    QString openedOn;
    // An empty start folder means that none was chosen yet.
    EXPECT_EQ(BrowseTo("", "/", &openedOn), "/");
    EXPECT_EQ(openedOn, QDir::homePath());
}

// Qt's settings shared by all the user's Qt programs, pointed at a folder of the test's own.
class SharedQtSettingsIn {
public:
    explicit SharedQtSettingsIn(const std::string& folder) {
        // QSettings can set its base path but has no call to read it. The file of a throwaway
        // organization lies directly in that base path, so its folder is the value to restore.
        const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, "x");
        saved_ = QFileInfo(probe.fileName()).absolutePath();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(folder));
    }
    // Settings objects made after this use the earlier path again, so tests that follow in the
    // same process are not affected.
    ~SharedQtSettingsIn() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, saved_);
    }

private:
    QString saved_;
};

TEST(BrowseForFolder, LeavesNoTraceInQtsSharedSettings) {
    TempTree tree;
    tree.Folder("config");
    tree.Folder("chosen");
    {
        // The inner block ends the redirection before the checks. The browser is run twice in it,
        // once accepted and once cancelled, to cover both ways out.
        const SharedQtSettingsIn shared(tree.Path("config"));
        QString openedOn;
        BrowseTo("", QString::fromStdString(tree.Path("chosen")), &openedOn);
        QTimer::singleShot(0, [] {
            if (auto* dialog = QApplication::activeModalWidget()) dialog->close();
        });
        QString folder;
        BrowseForFolder(nullptr, "Please select one folder.", folder);
        // The browser hands the shared settings back: the test's own value is still there.
        QSettings("QtProject").setValue("written-after", 1);
    }
    // Hidden entries are listed too, so that any other file left behind fails the test.
    EXPECT_EQ(QDir(QString::fromStdString(tree.Path("config")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"QtProject.conf"});
    // A single key means that the browser stored nothing of its own, such as its last folder or
    // its size.
    EXPECT_EQ(
        QSettings(QString::fromStdString(tree.Path("config/QtProject.conf")), QSettings::IniFormat)
            .allKeys(),
        QStringList{"written-after"});
}

TEST(BrowseForFolder, CancelLeavesTheFolderAlone) {
    QTimer::singleShot(0, [] {
        if (auto* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    QString folder = "/";
    // Closing the dialog counts as cancelling: the call returns false and the folder passed in
    // keeps its value.
    EXPECT_FALSE(BrowseForFolder(nullptr, "Please select one folder.", folder));
    EXPECT_EQ(folder, "/");
}

}  // namespace
}  // namespace vz::test
