// What a scan takes in, as the user sets it in Scan Options, and what the window says of it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/OptionUnit.h"
#include "settings/SettingsFile.h"
#include "support/ToolRun.h"
#include "tests/ui/MarkedGroups.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Works on a tree with seven files of one content and three of another, spread over plain and
// hidden folders. A scan with default settings skips a/.cache and so finds six of the first and
// two of the second; the tests measure their filters against that.
class ScopeTest : public WindowOnTree {
protected:
    ScopeTest() {
        form.OptionDlg = &options;
        tree.Folder("a");
        for (const char* folder : {"a/.cache", "a/build", "a/keep", "a/keep/build"})
            tree.Folder(folder);
        for (const char* file : {"a/1", "a/2.tmp", "a/Thumbs.db", "a/.cache/c", "a/build/b",
                                 "a/keep/k", "a/keep/build/kb"})
            tree.File(file, "same");
        for (const char* file : {"a/keep/o1", "a/build/o2", "a/.cache/o3"})
            tree.File(file, "other");
    }

    void Scan() { Click(form, "ScanToolButton"); }

    // Scan Options from the tool bar: `change` does what the user does in it, then OK.
    void SetOptions(const std::function<void(QDialog&)>& change) {
        // Stands in for the user while the dialog is open: the change is made, then the dialog is
        // accepted and its result handed back. It is cleared afterwards, so later dialogs don't
        // run this change again.
        dialogs.showModal = [change](QDialog& shown) {
            change(shown);
            shown.accept();
            return shown.result();
        };
        Click(form, "OptionsToolButton");
        dialogs.showModal = nullptr;
    }

    std::set<std::string> ShownPaths() {
        std::set<std::string> paths;
        for (int i = 0; i < form.Files().Count(); ++i) paths.insert(form.Files().Path(i));
        return paths;
    }

    QString FiltersLine() {
        auto* label = Find<QLabel>(form, "FiltersLabel");
        return label->isHidden() ? QStringLiteral("(hidden)") : label->text();
    }

    TOptionDlg options;
};

TEST_F(ScopeTest, ScanOptionsLeaveOutFoldersAndNamesAndEnterHiddenFolders) {
    AddFolder(form, dialogs, tree.Path("a"));
    Scan();
    EXPECT_EQ(ShownPaths(),
              (std::set<std::string>{tree.Path("a/1"), tree.Path("a/2.tmp"),
                                     tree.Path("a/Thumbs.db"), tree.Path("a/build/b"),
                                     tree.Path("a/keep/k"), tree.Path("a/keep/build/kb"),
                                     tree.Path("a/keep/o1"), tree.Path("a/build/o2")}))
        << "as before: hidden folders only are left out";
    EXPECT_EQ(FiltersLine(), "(hidden)");

    // Forgets the browsing done before the dialog opens, as the whole list is compared below.
    dialogs.browsedFrom.clear();
    SetOptions([&](QDialog& shown) {
        Find<QCheckBox>(shown, "HiddenFoldersCheckBox")->setChecked(true);
        dialogs.folderAnswers.push_back(Q(tree.Path("a/build")));
        Click(shown, "AddExcludedFolderButton");
        dialogs.folderAnswers.push_back(Q(tree.Path("a/build")));  // already listed: once
        Click(shown, "AddExcludedFolderButton");
        dialogs.folderAnswers.push_back(Q(tree.Path("a/keep")));
        Click(shown, "AddExcludedFolderButton");
        dialogs.folderAnswers.push_back(std::nullopt);  // the browser cancelled
        Click(shown, "AddExcludedFolderButton");
        auto* list = Find<QListWidget>(shown, "ExcludedFolderList");
        ASSERT_EQ(list->count(), 2);
        // Takes a/keep out again, so its files must still be found by the second scan.
        list->item(1)->setSelected(true);
        Click(shown, "RemoveExcludedFolderButton");
        Find<QLineEdit>(shown, "ExcludedNamesEdit")->setText(" *.tmp; Thumbs.db ");
    });
    // Each browse starts from the answer before it: none at first, then a/build twice, as the
    // repeated choice counts too, then a/keep for the cancelled one.
    EXPECT_EQ(dialogs.browsedFrom,
              (std::vector<QString>{"", Q(tree.Path("a/build")), Q(tree.Path("a/build")),
                                    Q(tree.Path("a/keep"))}))
        << "the browser opens on the folder added last";
    EXPECT_EQ(form.Settings.ExcludedFolders, std::vector<std::string>{tree.Path("a/build")});
    // Outer blanks are cut off; the one after the semicolon stays.
    EXPECT_EQ(form.Settings.ExcludedNames, "*.tmp; Thumbs.db");
    EXPECT_TRUE(form.Settings.HiddenFolders);

    Scan();
    // The excluded folder is one path, not a name: a/build is gone with b and o2, but a/keep/build
    // is still searched. The names take out 2.tmp and Thumbs.db, and a/.cache now adds c and o3.
    EXPECT_EQ(ShownPaths(),
              (std::set<std::string>{tree.Path("a/1"), tree.Path("a/.cache/c"),
                                     tree.Path("a/keep/k"), tree.Path("a/keep/build/kb"),
                                     tree.Path("a/keep/o1"), tree.Path("a/.cache/o3")}));
    // One folder and two names make the three exclusions.
    EXPECT_EQ(FiltersLine(), "Filters: 3 exclusions; hidden folders included");

    // Kept for the next run, and shown again in the dialog.
    ScanSettings saved;
    LoadSettings(form.IniFileName, saved, RegionalFormat{});
    EXPECT_EQ(saved.ExcludedFolders, form.Settings.ExcludedFolders);
    EXPECT_EQ(saved.ExcludedNames, form.Settings.ExcludedNames);
    EXPECT_TRUE(saved.HiddenFolders);
    TCloneForm next(form.IniFileName);
    EXPECT_EQ(next.Settings.ExcludedFolders, form.Settings.ExcludedFolders);
    // Empties the dialog without touching the window's settings; opening it must fill them in
    // again.
    options.LoadFrom(ScanSettings{});
    SetOptions([&](QDialog&) {});
    EXPECT_EQ(Find<QListWidget>(options, "ExcludedFolderList")->count(), 1)
        << "the dialog shows the settings, not what it held";
}

TEST_F(ScopeTest, ToolWithExcludeGivesTheWindowsGroups) {
    AddFolder(form, dialogs, tree.Path("a"));
    form.Settings.HiddenFolders = true;
    form.Settings.ExcludedFolders = {tree.Path("a/build")};
    form.Settings.ExcludedNames = "*.tmp;Thumbs.db";
    Scan();
    const std::vector<MarkedGroup> window = WindowGroups(form);
    ASSERT_EQ(window.size(), 2u);

    // The tool runs inside a, so the relative ./build means the same folder the window excludes by
    // its full path.
    const ToolRun run = RunProgramIn(tree.Path("a"), VZ_SCAN_TOOL,
                                     {"--hidden", "--exclude", "./build", "--exclude", "*.tmp",
                                      "--exclude", "Thumbs.db", tree.Path("a")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ToolGroups(run.out), window);
    EXPECT_EQ(run.err, "vevizodav-scan: Filters: 3 exclusions; hidden folders included\n");
}

TEST_F(ScopeTest, TheFiltersLineNamesTheBoundsTheResultWasFoundWith) {
    AddFolder(form, dialogs, tree.Path("a"));
    form.Settings.FileSize = true;
    // The bound is in KB, far above files of a few bytes, so the scan finds nothing and the
    // filters line can be checked on an empty list.
    form.Settings.SizeMin = 1000;
    form.Settings.FileDate = true;
    form.Settings.DateFrom = DateTimeFromCivil({2019, 1, 1});
    // The upper bound includes the last second of the day; the line shows the date alone.
    form.Settings.DateTo = DateTimeFromCivil({2019, 12, 31, 23, 59, 59});
    form.Settings.ExcludedFolders = {"/x", "/y"};
    form.Settings.ExcludedNames = "*.tmp";
    Scan();
    EXPECT_EQ(form.Files().Count(), 0);
    const QString line =
        "Filters: size 1000 KB or more; dates 2019-01-01 to 2019-12-31; 3 exclusions";
    EXPECT_EQ(FiltersLine(), line);
    EXPECT_FALSE(Find<QLabel>(form, "NoDuplicatesPanel")->isHidden());

    form.Settings = ScanSettings{};  // changed after the scan: the line stays the scan's
    // Gives the window its chance to refresh, so a line that followed the settings would change
    // now.
    QCoreApplication::processEvents();
    EXPECT_EQ(FiltersLine(), line);
    Scan();
    EXPECT_EQ(FiltersLine(), "(hidden)");
}

TEST_F(ScopeTest, AMissingListedFolderIsCountedAndListedInSkippedFiles) {
    AddFolder(form, dialogs, tree.Path("a"));
    tree.Folder("gone");
    AddFolder(form, dialogs, tree.Path("gone"));
    // Removed only after it was listed, so the scan meets a listed folder that is no longer there.
    ASSERT_EQ(::rmdir(tree.Path("gone").c_str()), 0);
    Scan();
    QCoreApplication::processEvents();
    // Five spare copies of "same" at 4 bytes and one of "other" at 5 make 25 bytes.
    EXPECT_EQ(Find<QLabel>(form, "CountsPanel")->text().toStdString(),
              "2 groups, 8 files (2 copies to keep), 6 checked: 25 Bytes to free"
              "; 1 listed folder not found (Skipped Files...)");
    QString listed;
    dialogs.showModal = [&](QDialog& shown) {
        listed = Find<QPlainTextEdit>(shown, "SkippedList")->toPlainText();
        return int(QDialog::Accepted);
    };
    form.SkippedFiles1Click();
    EXPECT_EQ(listed, Q(tree.Path("gone") + ": listed folder not found"));
}

TEST_F(ScopeTest, ACancelOnceEveryFileWasReadLeavesTheListWhole) {
    AddFolder(form, dialogs, tree.Path("a"));
    bool cancelled = false;
    form.SetComparingShownHook([&](const CompareProgress& progress) {
        // Waits for the report in which every byte is read; a total of 0 is passed over, as there
        // done and total are equal without any reading. The flag limits it to one click.
        if (cancelled || progress.bytesTotal == 0 || progress.bytesDone < progress.bytesTotal)
            return;
        cancelled = true;
        Click(form, "CancelButton");
    });
    Scan();
    // The hook refers to a local variable of this test and so is taken off before that goes.
    form.SetComparingShownHook(nullptr);
    ASSERT_TRUE(cancelled);
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<QLabel>(form, "CountsPanel")->text(),
              "2 groups, 8 files (2 copies to keep), 6 checked: 25 Bytes to free");
}

}  // namespace
}  // namespace vz::test
