// The window keeps the copy vevizodav-scan keeps, under every rule list, after a scan and when
// the priorities are applied to the result it holds.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTableWidget>
#include <set>
#include <string>
#include <vector>

#include "results/KeepPriorities.h"
#include "settings/OptionUnit.h"
#include "settings/SettingsFile.h"
#include "support/KeptCopyTree.h"
#include "support/ToolRun.h"
#include "tests/ui/MarkedGroups.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

// Lists the same folders in a window and for the scanner program, so that the marks of one can be
// checked against the other's output.
class KeepPrioritiesTest : public ::testing::Test {
protected:
    KeepPrioritiesTest() {
        // Hidden folders take part in the window's scans; the scanner run written out in the last
        // test is given --hidden to match.
        form.Settings.HiddenFolders = true;
        for (const std::string& folder : lib.Listed()) AddFolder(form, dialogs, folder);
    }

    // "" is the default order, given to the scanner as no --keep.
    void UseRules(const std::string& rules) {
        // The default order is replaced only when rules are given. A rule list that does not parse
        // ends this helper alone, so the calling test goes on with the setting it had.
        KeepPriorities priorities = DefaultKeepPriorities();
        std::string error;
        if (!rules.empty()) {
            ASSERT_TRUE(ParseKeepPriorities(rules, priorities, error)) << error;
        }
        form.Settings.KeepOrder = SavedPriorities(priorities);
    }

    std::vector<MarkedGroup> ToolMarks(const std::string& rules) {
        return ScannedWithRules(lib.Listed(), rules);
    }

    std::set<std::string> WindowKept() {
        std::set<std::string> kept;
        // An unchecked row is a copy that stays.
        for (int i = 0; i < form.Files().Count(); ++i)
            if (!form.Files().File(i).checked) kept.insert(form.Files().Path(i));
        return kept;
    }

    // Each group's first row is its unchecked one.
    bool FirstRowsKept() {
        for (int i = 0; i < form.Files().Count(); ++i) {
            // A row is first when it has no row before it or the group number changes there. First
            // rows must be unchecked and the others checked, so groups 0, 0, 1 need the marks
            // false, true, false. A result without rows passes.
            const bool first =
                i == 0 || form.Files().File(i - 1).group != form.Files().File(i).group;
            if (form.Files().File(i).checked == first) return false;
        }
        return true;
    }

    // The tree is declared first because the form takes its settings path from it. Members are
    // destroyed in reverse order, so the form goes before the tree.
    KeptCopyTree lib;
    FakeDialogs dialogs;
    TCloneForm form{lib.tree.Path("vevizodav.ini")};
};

// Single rules, chains and rules with an argument after the colon. The same text goes to the
// window's parser and to the scanner, so it must be valid for both.
const char* const kRuleLists[] = {
    "",
    "newest,path",
    "folder-order",
    "not-hidden",
    "no-copy-mark",
    "oldest",
    "shortest-path",
    "shallowest,no-copy-mark",
    "prefer:Holiday,avoid:(copy)",
    "avoid:/lib/,newest",
    "path",
};

TEST_F(KeepPrioritiesTest, TheWindowsMarksAreTheScannersUnderEveryRuleList) {
    for (const char* rules : kRuleLists) {
        SCOPED_TRACE(rules);
        UseRules(rules);
        Click(form, "ScanToolButton");
        EXPECT_EQ(WindowGroups(form), ToolMarks(rules));
        EXPECT_TRUE(FirstRowsKept());
    }
    // The window and the scanner could agree on a wrong copy, so the default order is also checked
    // against the fixed set the tree expects.
    UseRules("");
    Click(form, "ScanToolButton");
    EXPECT_EQ(WindowKept(), lib.KeptByDefault());
}

// As the priorities dialog does once people change them: the result is ordered anew, and
// what a rescan shows.
TEST_F(KeepPrioritiesTest, PrioritiesAppliedToTheResultMarkItAsARescanWould) {
    // This is the only scan. Each rule list in the loop reorders the rows left by the list before
    // it, so a result that depended on the earlier order would show here.
    UseRules("");
    Click(form, "ScanToolButton");
    for (const char* rules : kRuleLists) {
        SCOPED_TRACE(rules);
        UseRules(rules);
        form.ApplyKeepPriorities();
        EXPECT_EQ(WindowGroups(form), ToolMarks(rules));
        EXPECT_TRUE(FirstRowsKept());
    }
    UseRules("newest,path");
    form.ApplyKeepPriorities();
    EXPECT_EQ(WindowKept(), lib.KeptByNewest());
}

TEST_F(KeepPrioritiesTest, OnlyGroupsWithAProtectedCopyAreListedWhenAsked) {
    TOptionDlg options;
    form.OptionDlg = &options;
    // Stands in for the user at the dialog: ticks the box, accepts and returns the result as
    // running the dialog would. The box is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    dialogs.showModal = [](QDialog& shown) {
        auto* box = shown.findChild<QCheckBox*>("OnlyProtectedCheckBox");
        EXPECT_NE(box, nullptr);
        if (box) box->setChecked(true);
        shown.accept();
        return shown.result();
    };
    Click(form, "OptionsToolButton");
    dialogs.showModal = nullptr;
    ASSERT_TRUE(form.Settings.OnlyProtected);
    ScanSettings saved;
    // Reads the file into fresh settings, so the value cannot come from the form's memory.
    LoadSettings(form.IniFileName, saved, RegionalFormat{});
    EXPECT_TRUE(saved.OnlyProtected) << "kept in the settings file";

    Click(form, "ScanToolButton");
    EXPECT_EQ(form.Files().Count(), 0) << "no protected folder, no group";

    // The protect command takes its folder from the list's current row, which must be set first.
    Find<QTableWidget>(form, "FolderListView")->setCurrentCell(0, 0);
    form.ProtectFolder1Click();
    ASSERT_TRUE(form.FolderRowProtected(0));
    Click(form, "ScanToolButton");
    // A leading 0 means kept and 1 means checked. The copy in the protected folder "other" is the
    // one kept, and it comes first.
    EXPECT_EQ(WindowGroups(form),
              (std::vector<MarkedGroup>{
                  {"0 " + lib.tree.Path("other/note.txt"), "1 " + lib.tree.Path("lib/note.txt")}}));
    // The groups left out must not use up a shade: the first one listed has shade 0.
    EXPECT_EQ(form.Files().Result().groups.at(0).shade, 0);
    // The protected folder is named twice, once for --protect and once as a folder to scan, as the
    // window both lists and protects it.
    const ToolRun run = RunProgram(
        VZ_SCAN_TOOL, {"--no-cache", "--hidden", "--only-protected", "--protect",
                       lib.tree.Path("other"), lib.tree.Path("other"), lib.tree.Path("lib")});
    EXPECT_EQ(ToolGroups(run.out), WindowGroups(form));

    // With the option off and the folder still protected, four groups appear, so three had been
    // held back by the option.
    form.Settings.OnlyProtected = false;
    Click(form, "ScanToolButton");
    EXPECT_EQ(form.Files().Result().groups.size(), 4u);
}

}  // namespace
}  // namespace vz::test
