#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <string>

#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

// A dark desktop theme's colours; the styles derive their frames from the window colour.
QPalette DarkPalette() {
    QPalette dark(QColor(49, 54, 59));
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::Text, QColor(239, 240, 241));
    return dark;
}

// The tool tip a rest of the mouse over `at` brings up, or empty when none comes.
QString ToolTipAt(QWidget* target, QPoint at) {
    // A tip asked to hide lingers a moment; the one before must be gone at once.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "qtooltip_label") window->hide();
    QHelpEvent rest(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

const std::string kLongName(90, 'n');

// One folder with a pair of files of a long name and a pair of short ones, scanned.
class LooksTest : public WindowOnTree {
protected:
    void ScanPairs(int width) {
        tree.Folder("a");
        tree.Folder("a/b");
        tree.File("a/" + kLongName, "long pair");
        tree.File("a/b/" + kLongName, "long pair");
        tree.File("a/s1", "short pair");
        tree.File("a/s2", "short pair");
        form.resize(width, 500);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        AddFolder(form, dialogs, tree.Path("a"));
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 4);
        QCoreApplication::processEvents();
    }

    int RowOf(const std::string& name) {
        for (int i = 0; i < form.Files().Count(); ++i)
            if (vz::RowOf(form.Files().Result(), i).FileName == name) return i;
        return -1;
    }

    QTableView* Files() { return Find<QTableView>(form, "FilesListView"); }

    QString CellToolTip(int row, int column) {
        const QRect cell = Files()->visualRect(form.Files().index(row, column));
        return ToolTipAt(Files()->viewport(), cell.center());
    }
};

TEST_F(LooksTest, AWideWindowGivesItsRoomToTheFolderColumns) {
    ScanPairs(1600);
    QHeaderView* header = Files()->horizontalHeader();
    EXPECT_EQ(header->length(), Files()->viewport()->width());
    EXPECT_GT(header->sectionSize(FilesModel::FolderNameColumn), 800);

    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(0);
    auto* folders = Find<QTableWidget>(form, "FolderListView");
    EXPECT_EQ(folders->horizontalHeader()->length(), folders->viewport()->width());
}

// A name the window has room for is shown whole; a longer one takes at most a third of the
// list, and a width the user dragged the column to stays through the next scan.
TEST_F(LooksTest, TheFileNameColumnWidensToItsNamesWithinReason) {
    const std::string name(30, 'm');
    tree.Folder("m");
    tree.File("m/" + name, "named pair");
    tree.File("m/" + name + ".2", "named pair");
    form.resize(1600, 500);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    AddFolder(form, dialogs, tree.Path("m"));
    Click(form, "ScanToolButton");
    ASSERT_EQ(form.Files().Count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(CellToolTip(RowOf(name), FilesModel::FileNameColumn), QString())
        << "the name fits its column";

    Find<QTableWidget>(form, "FolderListView")->setCurrentCell(0, 0);
    Click(form, "RemoveFolderToolButton");
    ScanPairs(1600);  // with a name 90 letters long
    QHeaderView* header = Files()->horizontalHeader();
    EXPECT_LE(header->sectionSize(FilesModel::FileNameColumn), Files()->viewport()->width() / 3);
    EXPECT_FALSE(CellToolTip(RowOf(kLongName), FilesModel::FileNameColumn).isEmpty());

    header->resizeSection(FilesModel::FileNameColumn, 120);  // as a drag of its edge
    Click(form, "ScanToolButton");
    EXPECT_EQ(header->sectionSize(FilesModel::FileNameColumn), 120);
}

TEST_F(LooksTest, ACellTooNarrowForItsTextShowsItWholeAsToolTip) {
    ScanPairs(700);
    const struct {
        const char* what;
        int row, column;
        QString tip;
    } cases[] = {
        {"long name", RowOf(kLongName), FilesModel::FileNameColumn,
         QString::fromStdString(kLongName)},
        {"short name", RowOf("s1"), FilesModel::FileNameColumn, {}},
        {"size", RowOf("s1"), FilesModel::FileSizeColumn, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CellToolTip(c.row, c.column), c.tip) << c.what;
}

TEST_F(LooksTest, AStatusTextTooLongForItsPanelIsCutAndShownWholeAsToolTip) {
    ScanPairs(1200);
    auto* counts = Find<QLabel>(form, "CountsPanel");
    const QString text = counts->text();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(ToolTipAt(counts, counts->rect().center()), QString());

    // The window keeps its tool bar whole, so a large font stands for a long text.
    QFont large = counts->font();
    large.setPointSize(large.pointSize() * 4);
    counts->setFont(large);
    ASSERT_LT(counts->width(), counts->fontMetrics().horizontalAdvance(text));
    EXPECT_EQ(ToolTipAt(counts, counts->rect().center()), text);
}

TEST_F(LooksTest, UncheckedBoxesStandOutOnADarkPalette) {
    form.setPalette(DarkPalette());
    ScanPairs(900);
    const int row = RowOf("s1") < RowOf("s2") ? RowOf("s1") : RowOf("s2");
    ASSERT_FALSE(vz::RowOf(form.Files().Result(), row).Checked);
    Find<QWidget>(form, "ScanToolButton")->setFocus();  // no selection drawn over the row
    const QImage image = Files()->viewport()->grab().toImage();
    const QRect cell = Files()->visualRect(form.Files().index(row, FilesModel::FileNameColumn));
    const QColor base = DarkPalette().color(QPalette::Base);
    int strongest = 0;
    for (int x = cell.left(); x < cell.left() + cell.height(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            strongest = std::max(strongest, image.pixelColor(x, y).lightness() - base.lightness());
    EXPECT_GE(strongest, 60) << "the unchecked box hardly differs from the row";
}

TEST_F(LooksTest, TheStatusBarLinkOpensTheAboutBoxWithVersionAndLicence) {
    const RecordedUrls opened;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QString title, text, details;
    dialogs.showModal = [&](QDialog& shown) {
        auto& box = dynamic_cast<QMessageBox&>(shown);
        title = box.windowTitle();
        text = box.text();
        details = box.informativeText();
        return int(QDialog::Accepted);
    };
    auto* link = Find<QWidget>(form, "WebPanel");
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    EXPECT_EQ(title, "About Vevizodav");
    EXPECT_TRUE(QRegularExpression("^Vevizodav \\d+\\.\\d+").match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(details.contains("Licence: ")) << details.toStdString();
    EXPECT_TRUE(opened.urls.empty());
}

}  // namespace
}  // namespace vz::test
