// The Keep Priorities dialog as people use it: the rules reordered and switched, path texts to
// prefer and avoid added, OK, and the result marked as vevizodav-scan marks it with the same
// list; kept across a restart; Cancel and a refused text leave everything as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "results/KeepPriorities.h"
#include "settings/KeepPrioritiesUnit.h"
#include "settings/OptionUnit.h"
#include "settings/SettingsFile.h"
#include "support/KeptCopyTree.h"
#include "support/ToolRun.h"
#include "tests/ui/MarkedGroups.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

QListWidget& Rules(QWidget& dialog) {
    return *Find<QListWidget>(dialog, "PriorityList");
}

// Matches on the start of the text, so "Not in a hidden" finds a rule with a longer caption. A
// miss is recorded as a failure and gives row 0, so the callers still get a row to work on and the
// test runs on to its other checks.
int RowStarting(QWidget& dialog, const char* caption) {
    QListWidget& list = Rules(dialog);
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text().startsWith(QLatin1String(caption))) return row;
    ADD_FAILURE() << "no rule " << caption;
    return 0;
}

// Makes the rule current: the Move and Remove buttons act on the current rule, and a new path text
// goes in above it.
void Select(QWidget& dialog, const char* caption) {
    Rules(dialog).setCurrentRow(RowStarting(dialog, caption));
}

// Sets the check mark straight on the item, which leaves the current row where it was. A test that
// also moves the rule has to call Select for it.
void Switch(QWidget& dialog, const char* caption, bool on) {
    Rules(dialog)
        .item(RowStarting(dialog, caption))
        ->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Replaces the whole text in one step, so a test can hand over a line break, which a Return key
// press would not enter.
void Type(QWidget& dialog, const QString& text) {
    Find<QLineEdit>(dialog, "PathTextEdit")->setText(text);
}

// The list in its saved form, one string a rule, with "-" before a rule that is off. Comparing it
// checks order and switches together, for instance "folder-order" against "-folder-order".
std::vector<std::string> Words(const KeepPriorities& priorities) {
    return SavedPriorities(priorities);
}

// Each test starts with a finished scan of the KeptCopyTree folders in the window, so a change of
// the rules has marks to change.
class PrioritiesDlgTest : public ::testing::Test {
protected:
    PrioritiesDlgTest() {
        // Set before the scan below, so that hidden folders are part of the result and the
        // not-hidden rule has something to decide.
        form.Settings.HiddenFolders = true;
        for (const std::string& folder : lib.Listed()) AddFolder(form, dialogs, folder);
        Click(form, "ScanToolButton");
    }

    // The expected marks come from the scanner run on the same folders in the same order, so no
    // test spells out which copies are checked.
    std::vector<MarkedGroup> ToolMarks(const std::string& rules) {
        return ScannedWithRules(lib.Listed(), rules);
    }

    // The dialog opened from the result list's menu, edited by `edit`, then OK (or Cancel).
    void EditPriorities(const std::function<void(QDialog&)>& edit, bool ok = true) {
        // Stands in for the modal loop: the edit and the closing click happen inside this call,
        // and the dialog's result goes back to the window as if a user had closed it.
        dialogs.showModal = [&](QDialog& shown) {
            EXPECT_EQ(shown.objectName(), "KeepPrioritiesDlg");
            edit(shown);
            Click(shown, ok ? "OKBtn" : "CancelBtn");
            return shown.result();
        };
        form.KeepPriorities1Click();
        // The function refers to this call's own parameters, so it must not stay set after the
        // call returns.
        dialogs.showModal = nullptr;
    }

    // Reads the file afresh, so a test sees what was written to disk and not what the window holds
    // in memory.
    ScanSettings Saved() {
        ScanSettings saved;
        LoadSettings(form.IniFileName, saved, RegionalFormat{});
        return saved;
    }

    // Declared before the window because the settings file lies in this tree: the tree has to
    // exist when the form is built and is destroyed after it.
    KeptCopyTree lib;
    FakeDialogs dialogs;
    TCloneForm form{lib.tree.Path("vevizodav.ini")};
};

// One edit of the dialog and the rule list that must give the same marks. The list names just the
// rules that are on.
struct EditCase {
    const char* what;
    std::function<void(QDialog&)> edit;
    const char* rules;  // the same list for vevizodav-scan --keep; "" the default order
};

TEST_F(PrioritiesDlgTest, OkMarksTheResultAsTheScannerDoesWithTheSameList) {
    const EditCase cases[] = {
        {"newest moved to the top and on",
         [](QDialog& d) {
             Select(d, "Newest");
             // Newest is fifth in the default list, with four rules above it, so four clicks are
             // enough to reach the top.
             for (int i = 0; i < 4; ++i) Click(d, "MoveUpButton");
             Switch(d, "Newest", true);
         },
         "newest,folder-order,not-hidden,no-copy-mark"},
        {"only oldest",
         [](QDialog& d) {
             // These three are the rules that are on by default. With them off and Oldest on, a
             // single rule is left to decide.
             for (const char* rule : {"Folder order", "Not in a hidden", "No copy mark"})
                 Switch(d, rule, false);
             Switch(d, "Oldest", true);
         },
         "oldest"},
        {"fewest folders deep first, folder order and hidden folders off",
         [](QDialog& d) {
             Switch(d, "Folder order", false);
             Switch(d, "Not in a hidden", false);
             Switch(d, "Fewest folders deep", true);
             Select(d, "Fewest folders deep");
             for (int i = 0; i < 6; ++i) Click(d, "MoveUpButton");
             Click(d, "MoveDownButton");
         },
         "no-copy-mark,shallowest"},
        {"a text to prefer and one to avoid, each added above the selected rule",
         [](QDialog& d) {
             // The first text lands above Folder order and becomes the selected rule, so the
             // second lands above the first: avoid:(copy), then prefer:Holiday, then folder-order.
             Type(d, "Holiday");
             Click(d, "AddPreferButton");
             Type(d, "(copy)");
             Click(d, "AddAvoidButton");
         },
         "avoid:(copy),prefer:Holiday,folder-order,not-hidden,no-copy-mark"},
        {"two texts to prefer",
         [](QDialog& d) {
             // Selecting No copy mark puts the first text in the middle of the list. The second
             // goes above the first, as the newly added rule is the selected one, hence /lib/
             // before /.thumbs-cache/.
             Select(d, "No copy mark");
             Type(d, "/.thumbs-cache/");
             Click(d, "AddPreferButton");
             Type(d, "/lib/");
             Click(d, "AddPreferButton");
         },
         "folder-order,not-hidden,prefer:/lib/,prefer:/.thumbs-cache/,no-copy-mark"},
        {"Default after every rule was switched off",
         [](QDialog& d) {
             // With every rule off, the default marks can come back only if the button restores
             // the switches as well as the order.
             for (int row = 0; row < Rules(d).count(); ++row)
                 Rules(d).item(row)->setCheckState(Qt::Unchecked);
             Click(d, "DefaultButton");
         },
         ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty order opens the dialog on the default list. Without this each case would start
        // from the list the case before it left, and the counted clicks would end elsewhere.
        form.Settings.KeepOrder.clear();
        EditPriorities(c.edit);
        // No scan is run between the edit and this check, so OK itself has to mark the existing
        // result anew.
        EXPECT_EQ(WindowGroups(form), ToolMarks(c.rules));
        EXPECT_EQ(Saved().KeepOrder, form.Settings.KeepOrder) << "saved on OK";
    }
    EXPECT_TRUE(dialogs.informations.empty());
}

TEST_F(PrioritiesDlgTest, TheChoiceIsTheNextStartsAndItsScansOrder) {
    EditPriorities([](QDialog& d) {
        Type(d, "/2020/");
        Click(d, "AddAvoidButton");
        Switch(d, "Newest", true);
        Select(d, "Newest");
        Click(d, "MoveUpButton");
    });
    const std::vector<std::string> chosen = form.Settings.KeepOrder;
    // An empty order stands for the default, so the comparisons below would prove nothing about a
    // saved choice.
    ASSERT_FALSE(chosen.empty());

    // A second window on the same settings file: the order can reach it only through what OK wrote
    // there.
    TCloneForm restarted{form.IniFileName};
    EXPECT_EQ(restarted.Settings.KeepOrder, chosen);
    for (const std::string& folder : lib.Listed()) AddFolder(restarted, dialogs, folder);
    restarted.Settings.HiddenFolders = true;
    Click(restarted, "ScanToolButton");
    EXPECT_EQ(WindowGroups(restarted),
              ToolMarks("avoid:/2020/,folder-order,not-hidden,newest,no-copy-mark"));

    // And the dialog opens on the list as it was left.
    std::vector<std::string> shown;
    // Reads the list as the dialog opens and then rejects it, so looking changes nothing. The cast
    // holds because the priorities dialog is the only one opened from here on.
    dialogs.showModal = [&](QDialog& d) {
        shown = Words(static_cast<TKeepPrioritiesDlg&>(d).Priorities());
        return int(QDialog::Rejected);
    };
    restarted.KeepPriorities1Click();
    EXPECT_EQ(shown, chosen);
}

TEST_F(PrioritiesDlgTest, CancelChangesNothing) {
    const std::vector<MarkedGroup> before = WindowGroups(form);
    // The window may have saved its folder list already; Cancel must leave that file alone.
    const auto fileText = [&] {
        // A file that cannot be opened reads as "(none)", so a file that first appears during the
        // Cancel shows up as a difference too.
        QFile file(QString::fromStdString(form.IniFileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    const QByteArray savedBefore = fileText();
    EditPriorities(
        [](QDialog& d) {
            Switch(d, "Folder order", false);
            Switch(d, "Newest", true);
            Select(d, "Newest");
            Click(d, "MoveUpButton");
            Type(d, "/lib/");
            Click(d, "AddPreferButton");
        },
        false);
    // Even an OK without a change would fill this with the default list written out, so an empty
    // order shows that the edits went nowhere.
    EXPECT_TRUE(form.Settings.KeepOrder.empty());
    EXPECT_EQ(fileText(), savedBefore) << "nothing saved";
    EXPECT_EQ(WindowGroups(form), before);
}

TEST_F(PrioritiesDlgTest, AnEmptyTextOrOneWithALineBreakOrNulIsRefusedAndNothingAdded) {
    const std::vector<MarkedGroup> before = WindowGroups(form);
    int rows = 0;
    EditPriorities([&](QDialog& d) {
        rows = Rules(d).count();
        // Nothing has been typed yet, so this click offers the empty text.
        Click(d, "AddPreferButton");
        Type(d, "Holiday\n");
        Click(d, "AddAvoidButton");
        // The NUL is joined in as a character of its own, giving a text of eight characters that
        // does not end at "Holi".
        Type(d, QStringLiteral("Holi") + QChar(0) + QStringLiteral("day"));
        Click(d, "AddPreferButton");
        EXPECT_EQ(Rules(d).count(), rows);
    });
    // One message for each refused click. The assertion stops the test before the indexes below
    // could run past the end.
    ASSERT_EQ(dialogs.informations.size(), 3u);
    EXPECT_EQ(dialogs.informations[0],
              "A Prefer or Avoid rule needs the text a path contains, such as /Photos/: type it "
              "in Path text.");
    for (int i : {1, 2})
        EXPECT_EQ(dialogs.informations[i],
                  "The text of a Prefer or Avoid rule may not hold a line break or a NUL "
                  "character.");
    // The dialog was still closed with OK, which writes the default list out in full where the
    // setting was empty before.
    EXPECT_EQ(form.Settings.KeepOrder, Words(DefaultKeepPriorities()));
    EXPECT_EQ(WindowGroups(form), before);
}

TEST_F(PrioritiesDlgTest, ScanOptionsOpensItOverItselfAndItsOkCountsAtOnce) {
    TOptionDlg options;
    // The window holds a plain pointer to this local dialog, so it is set back to null at the end,
    // before the dialog goes out of scope.
    form.OptionDlg = &options;
    QWidget* owner = nullptr;
    // This function is entered twice, one call inside the other: first for the options dialog,
    // whose button then opens the priorities dialog. The object name tells the two calls apart.
    dialogs.showModal = [&](QDialog& shown) {
        if (shown.objectName() == "KeepPrioritiesDlg") {
            owner = shown.parentWidget();
            Switch(shown, "Folder order", false);
            Click(shown, "OKBtn");
        } else {
            Click(shown, "KeepPrioritiesButton");
            Click(shown, "CancelBtn");  // the priorities were saved by their own OK
        }
        return shown.result();
    };
    Click(form, "OptionsToolButton");
    dialogs.showModal = nullptr;
    EXPECT_EQ(owner, &options);
    EXPECT_EQ(Saved().KeepOrder, form.Settings.KeepOrder);
    EXPECT_EQ(WindowGroups(form), ToolMarks("not-hidden,no-copy-mark"));
    form.OptionDlg = nullptr;
}

// A list saved by hand or by an older version shows each rule once, the path rule left out
// (it always closes the list) and whatever an active path rule made pointless off.
TEST(PrioritiesDlg, ShowsEverySavedListAsRulesEachOnce) {
    // An empty list gives the defaults with three rules on, while a rule missing from a non-empty
    // list is added at the end, off. In the second case oldest follows path and so comes back as
    // "-oldest". In the third the later "-oldest" is dropped, but the repeated prefer:a stays.
    const struct {
        std::vector<std::string> saved;
        std::vector<std::string> shown;
    } cases[] = {
        {{},
         {"folder-order", "not-hidden", "no-copy-mark", "-oldest", "-newest", "-shortest-path",
          "-shallowest"}},
        {{"newest", "path", "oldest"},
         {"newest", "-oldest", "-folder-order", "-not-hidden", "-no-copy-mark", "-shortest-path",
          "-shallowest"}},
        {{"oldest", "-oldest", "prefer:a", "-prefer:b", "prefer:a", "-path", "shallowest"},
         {"oldest", "prefer:a", "-prefer:b", "prefer:a", "shallowest", "-folder-order",
          "-not-hidden", "-no-copy-mark", "-newest", "-shortest-path"}},
    };
    // One dialog serves all cases, so LoadFrom has to replace the former list and not add to it.
    TKeepPrioritiesDlg dialog;
    for (const auto& c : cases) {
        dialog.LoadFrom(PrioritiesFromSaved(c.saved));
        EXPECT_EQ(Words(dialog.Priorities()), c.shown);
    }
}

TEST(PrioritiesDlg, OnlyPathTextRulesCanBeRemovedAndMovesStopAtTheEnds) {
    TKeepPrioritiesDlg dialog;
    auto enabled = [&](const char* button) {
        return Find<QAbstractButton>(dialog, button)->isEnabled();
    };
    Select(dialog, "Folder order");
    EXPECT_FALSE(enabled("MoveUpButton"));
    EXPECT_FALSE(enabled("RemoveButton"));
    // Both buttons are disabled here, and clicking them has to leave the list as it was.
    Click(dialog, "MoveUpButton");
    Click(dialog, "RemoveButton");
    EXPECT_EQ(Words(dialog.Priorities()), Words(DefaultKeepPriorities()));
    Select(dialog, "Fewest folders deep");
    EXPECT_FALSE(enabled("MoveDownButton"));

    // The new rule becomes the selected one, which is what enables Remove: the built-in rule
    // selected before it could not be removed.
    Type(dialog, "/tmp/");
    Click(dialog, "AddAvoidButton");
    EXPECT_TRUE(enabled("RemoveButton"));
    Select(dialog, "Oldest");
    // Moving to a rule without a path text leaves the typed text in the field.
    EXPECT_EQ(Find<QLineEdit>(dialog, "PathTextEdit")->text(), "/tmp/");
    Select(dialog, "Path contains \"/tmp/\" (avoid)");
    Click(dialog, "RemoveButton");
    EXPECT_EQ(Words(dialog.Priorities()), Words(DefaultKeepPriorities()));
}

TEST(PrioritiesDlg, EnterInThePathTextFieldDoesNotPressOk) {
    TKeepPrioritiesDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = Find<QLineEdit>(dialog, "PathTextEdit");
    edit->setFocus();
    QTest::keyClicks(edit, "/Photos/");
    // A line edit passes Return on to its dialog, where it would press the default button. Return
    // and the keypad's Enter are separate keys, so both are tried.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(edit->text(), "/Photos/");
    QTest::keyClick(Find<QWidget>(dialog, "PriorityList"), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "elsewhere Enter is OK";
}

}  // namespace
}  // namespace vz::test
