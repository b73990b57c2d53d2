#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

class FolderListTest : public WindowOnTree {
protected:
    FolderListTest() {
        tree.Folder("Photos");
        tree.Folder("photos");
    }
};

TEST_F(FolderListTest, ChosenFoldersAreListedOnceWithLetterCaseCounting) {
    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    AddFolder(form, dialogs, tree.Path("Photos"));
    AddFolder(form, dialogs, tree.Path("photos"));
    AddFolder(form, dialogs, tree.Path("Photos"));
    AddFolder(form, dialogs, tree.Path("gone"));
    dialogs.folderAnswers.push_back(std::nullopt);
    Click(form, "AddFolderToolButton");

    EXPECT_EQ(FolderRows(form), QStringList({QString::fromStdString(tree.Path("Photos")),
                                             QString::fromStdString(tree.Path("photos"))}));
    // The repeated folder became the selected row again.
    auto* list = Find<QTableWidget>(form, "FolderListView");
    EXPECT_EQ(list->selectionModel()->selectedRows().value(0).row(), 0);
    // Each browser opened on the folder chosen before; a cancelled one changes nothing.
    ASSERT_EQ(dialogs.browsedFrom.size(), 5u);
    EXPECT_EQ(dialogs.browsedFrom[0], QString());
    EXPECT_EQ(dialogs.browsedFrom[3], QString::fromStdString(tree.Path("Photos")));
    EXPECT_EQ(form.LastFolder, QString::fromStdString(tree.Path("gone")));
    EXPECT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 0);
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

    list->clearSelection();
    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    Click(form, "RemoveFolderToolButton");
    EXPECT_EQ(dialogs.informations, std::vector<QString>({"Please select one Folder."}));
    EXPECT_EQ(FolderRows(form).size(), 1);
    EXPECT_EQ(Find<QTabWidget>(form, "PageControl")->currentIndex(), 0);
}

// The real browser, answered by a user who goes to a folder and presses Choose.
QString BrowseTo(const QString& startFolder, const QString& goTo, QString* openedOn) {
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        *openedOn = dialog->directory().absolutePath();
        dialog->setDirectory(goTo);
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
    EXPECT_EQ(BrowseTo(start, "/", &openedOn), "/");
}

TEST(BrowseForFolder, StartsInTheHomeFolderUntilAFolderWasChosen) {
    QString openedOn;
    EXPECT_EQ(BrowseTo("", "/", &openedOn), "/");
    EXPECT_EQ(openedOn, QDir::homePath());
}

// Qt's settings shared by all the user's Qt programs, pointed at a folder of the test's own.
class SharedQtSettingsIn {
public:
    explicit SharedQtSettingsIn(const std::string& folder) {
        const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, "x");
        saved_ = QFileInfo(probe.fileName()).absolutePath();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(folder));
    }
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
    EXPECT_EQ(QDir(QString::fromStdString(tree.Path("config")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"QtProject.conf"});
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
    EXPECT_FALSE(BrowseForFolder(nullptr, "Please select one folder.", folder));
    EXPECT_EQ(folder, "/");
}

}  // namespace
}  // namespace vz::test
