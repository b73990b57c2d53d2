/*
 * Drives the scan options dialog through its real widgets, found by object name, and checks what
 * it shows, stores and refuses. Settings go in through LoadFrom and come back through StoreTo,
 * while the OK button either closes the dialog or emits Refused and leaves it open. The remaining
 * tests cover the conversion between day numbers and date times, keyboard focus, and the layout
 * under different fonts. Tests that send keys to the focused widget first show and activate the
 * dialog, and those that set an application font do so before building it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWindow>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "settings/OptionDateTime.h"
#include "settings/OptionUnit.h"
#include "tests/ui/WindowDriver.h"

namespace {

// Looks a widget up by type and object name. A missing one throws with the name as message, so the
// test fails telling which widget is gone instead of crashing on a null pointer. The widget stays
// owned by the dialog, so the reference is good only while the dialog lives.
template <typename T>
T& Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(name);
    if (!child) throw std::runtime_error(name);
    return *child;
}

// The colour for the state the widget is in now: a disabled widget answers from its disabled
// colours.
QColor BaseColour(const QWidget& w) {
    return w.palette().color(QPalette::Base);
}
// The application's Base colour, the background of an entry field, which an enabled filter field
// is expected to have.
QColor WindowColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}
// The application's Button colour, expected as the background of a filter field that is switched
// off.
QColor ButtonFace() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

// The control that holds the keyboard focus, a picker standing for its inner edit.
std::string FocusedName() {
    QWidget* w = QApplication::focusWidget();
    while (w && w->objectName().isEmpty()) w = w->parentWidget();
    // Empty when nothing has the focus or no widget up the chain has a name, so a lost focus shows
    // up as a failed comparison.
    return w ? w->objectName().toStdString() : std::string();
}

// Uses open, which returns at once, where exec would block the test until the dialog closed.
// Waiting for the window to be active matters because keyboard focus is only given within an
// active window.
void ShowAndActivate(QDialog& dialog) {
    dialog.open();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// Object names of a filter's check box and of the two fields it switches on and off.
struct FilterCase {
    const char* checkBox;
    const char* first;
    const char* second;
};

// Test listings name the case by its check box rather than by its bytes.
void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.checkBox;
}

// Each filter runs the same checks as a test case of its own.
class FilterFields : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterFields, FollowTheirCheckBoxAlsoWhenCodeChangesIt) {
    TOptionDlg dialog;
    const FilterCase c = GetParam();
    auto& box = Child<QCheckBox>(dialog, c.checkBox);
    // Checks both fields for the state and the colour together, since a field could be disabled
    // and still look ready for input.
    auto expect = [&](bool on) {
        for (const char* name : {c.first, c.second}) {
            auto& field = Child<QWidget>(dialog, name);
            EXPECT_EQ(field.isEnabled(), on) << name;
            EXPECT_EQ(BaseColour(field), on ? WindowColour() : ButtonFace()) << name;
        }
    };
    // A new dialog starts with the filter off, before any settings are loaded.
    expect(false);
    box.setChecked(true);
    expect(true);
    box.setChecked(false);
    expect(false);
    dialog.show();
    // Clicks near the left edge, on the box itself. A check box ignores clicks in the blank space
    // beside its label, which its middle might fall on when it is drawn wider than its text.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(4, box.height() / 2));
    expect(true);
}

INSTANTIATE_TEST_SUITE_P(BothFilters, FilterFields,
                         ::testing::Values(FilterCase{"FileDateCheckBox", "FromDateTimePicker",
                                                      "ToDateTimePicker"},
                                           FilterCase{"FileSizeCheckBox", "MinEdit", "MaxEdit"}));

// StoreTo reads the edits without refusing anything. A leading $, x, X or 0x means hexadecimal and
// may follow a minus sign, so -$10 gives -16. Hexadecimal may fill all 32 bits, so $FFFFFFFF wraps
// to -1, while $100000000 needs a 33rd bit and gives 0. Spaces around a number are passed over,
// but one inside it makes the whole text count as 0.
TEST(OptionDlg, SizeEditsStoreSigned32BitIntegersAndZeroForAnythingElse) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"", 0},
        {"12", 12},
        {"  12", 12},
        {"-5", -5},
        {"+7", 7},
        {"$10", 16},
        {"x10", 16},
        {"X1f", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"12k", 0},
        {"12 ", 12},
        {"1 2", 0},
        {"abc", 0},
        {"$", 0},
        {"-", 0},
        {"2147483647", INT_MAX},
        {"2147483648", 0},
        {"-2147483648", INT_MIN},
        {"$100000000", 0},
    };
    TOptionDlg dialog;
    for (const auto& c : cases) {
        Child<QLineEdit>(dialog, "MinEdit").setText(c.text);
        Child<QLineEdit>(dialog, "MaxEdit").setText(c.text);
        vz::ScanSettings settings;
        // None of the cases expects 99, so a StoreTo that left a size untouched would be noticed
        // even where 0 is the answer.
        settings.SizeMin = settings.SizeMax = 99;
        dialog.StoreTo(settings);
        EXPECT_EQ(settings.SizeMin, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(settings.SizeMax, c.expected) << '"' << c.text << '"';
    }
}

TEST(OptionDlg, LoadKeepsPickersForUnsetBoundsAndEmptiesEditsBelowOne) {
    TOptionDlg dialog;
    auto& from = Child<QDateTimeEdit>(dialog, "FromDateTimePicker");
    auto& minEdit = Child<QLineEdit>(dialog, "MinEdit");
    auto& maxEdit = Child<QLineEdit>(dialog, "MaxEdit");
    const QDateTime held(QDate(2021, 3, 4), QTime(5, 6, 7));
    from.setDateTime(held);
    // Leftovers of an earlier opening, one a number and one not; loading has to wipe both.
    minEdit.setText("12k");
    maxEdit.setText("7");

    vz::ScanSettings settings;
    // Zero and a negative size both mean no bound, and both are shown as an empty edit rather than
    // as a number.
    settings.SizeMin = 0;
    settings.SizeMax = -3;
    dialog.LoadFrom(settings);
    EXPECT_EQ(from.dateTime(), held);
    EXPECT_EQ(minEdit.text(), "");
    EXPECT_EQ(maxEdit.text(), "");
    vz::ScanSettings unfiltered;
    dialog.StoreTo(unfiltered);  // a disabled picker's date is stored all the same
    // The picker still holds 05:06:07, but its date was not loaded from settings, so the lower
    // bound is stored as the start of that day.
    EXPECT_DOUBLE_EQ(unfiltered.DateFrom, ValueFromQDateTime(QDateTime(held.date(), QTime(0, 0))));

    // In order: SubDir, FileDate, FileSize, DateFrom, DateTo, SizeMin, SizeMax. Day 45000 is 15
    // March 2023 and the quarter day after it makes 06:00.
    settings = {false, true, true, 45000.25, 45100.75, 1, 2147483647};
    dialog.LoadFrom(settings);
    EXPECT_EQ(from.dateTime(), QDateTime(QDate(2023, 3, 15), QTime(6, 0)));
    EXPECT_EQ(minEdit.text(), "1");
    EXPECT_EQ(maxEdit.text(), "2147483647");
    vz::ScanSettings stored;
    // A round trip has to give back the fractions of the dates as well; cutting the bounds to
    // whole days here would change a filter the user never touched.
    dialog.StoreTo(stored);
    EXPECT_EQ(stored.SubDir, false);
    EXPECT_EQ(stored.FileDate, true);
    EXPECT_EQ(stored.FileSize, true);
    EXPECT_DOUBLE_EQ(stored.DateFrom, 45000.25);
    EXPECT_DOUBLE_EQ(stored.DateTo, 45100.75);
    EXPECT_EQ(stored.SizeMin, 1);
    EXPECT_EQ(stored.SizeMax, 2147483647);
}

TEST(OptionDlg, ReadEveryFileStartsUntickedAndTravelsWithTheSettings) {
    TOptionDlg dialog;
    auto& readAll = Child<QCheckBox>(dialog, "ReadAllCheckBox");
    EXPECT_FALSE(readAll.isChecked());
    EXPECT_EQ(readAll.text(), "Read every file");
    EXPECT_EQ(readAll.toolTip(),
              "Read every file whole, as earlier versions did, and list groups in their order; "
              "slower");
    // Starts with true, which differs from the initial state, and then goes back, so the box is
    // seen to follow in both directions.
    for (const bool on : {true, false}) {
        vz::ScanSettings settings;
        settings.ReadAll = on;
        dialog.LoadFrom(settings);
        EXPECT_EQ(readAll.isChecked(), on);
        vz::ScanSettings stored;
        // Set to the opposite first, so that the check below passes only if StoreTo really writes
        // the field.
        stored.ReadAll = !on;
        dialog.StoreTo(stored);
        EXPECT_EQ(stored.ReadAll, on);
    }
}

TEST(OptionDlg, TheDaysACleanupCanBeUndoneTravelWithTheSettings) {
    TOptionDlg dialog;
    auto& days = Child<QSpinBox>(dialog, "KeepJournalsSpinBox");
    dialog.LoadFrom(vz::ScanSettings{});
    // The text carries the unit, while value and setValue work with the bare number.
    EXPECT_EQ(days.text(), "90 days");
    EXPECT_EQ(days.minimum(), 1);
    days.setValue(7);
    vz::ScanSettings stored;
    dialog.StoreTo(stored);
    EXPECT_EQ(stored.KeepJournalDays, 7);
    // A year has to lie within the spin box's range, as a larger value than its maximum would be
    // cut down silently.
    stored.KeepJournalDays = 365;
    dialog.LoadFrom(stored);
    EXPECT_EQ(days.value(), 365);
}

TEST(OptionDlg, DatePickKeepsTheHeldTimeOfDay) {
    TOptionDlg dialog;
    auto& picker = Child<QDateTimeEdit>(dialog, "ToDateTimePicker");
    Child<QCheckBox>(dialog, "FileDateCheckBox").setChecked(true);
    picker.setDateTime(QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56)));

    // Emitting the calendar's signal stands for a click on a day, without having to open the
    // popup.
    emit picker.calendarWidget()->clicked(QDate(2025, 1, 2));
    EXPECT_EQ(picker.dateTime(), QDateTime(QDate(2025, 1, 2), QTime(12, 34, 56)));

    ShowAndActivate(dialog);
    picker.setFocus();
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(picker.dateTime().time(), QTime(12, 34, 56));
    // The key steps whichever of day, month or year is current, so the test asks only that the
    // date has changed and the time of day has not.
    EXPECT_NE(picker.dateTime().date(), QDate(2025, 1, 2));
}

TEST(OptionDlg, APickedDateBoundsWholeDaysWhileAStoredTimeStaysUntilItsPickerChanges) {
    TOptionDlg dialog;
    auto& from = Child<QDateTimeEdit>(dialog, "FromDateTimePicker");
    auto& to = Child<QDateTimeEdit>(dialog, "ToDateTimePicker");
    // Stores into new settings and turns both bounds back into date times, so that each step below
    // can compare the pair at once.
    auto stored = [&] {
        vz::ScanSettings settings;
        dialog.StoreTo(settings);
        return std::make_pair(QDateTimeFromValue(settings.DateFrom),
                              QDateTimeFromValue(settings.DateTo));
    };
    // An untouched dialog offers today as a whole day, from its first second to its last.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(stored(),
              std::make_pair(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))));

    vz::ScanSettings settings;
    settings.DateFrom = ValueFromQDateTime(QDateTime(QDate(2023, 5, 1), QTime(8, 30)));
    settings.DateTo = ValueFromQDateTime(QDateTime(QDate(2023, 5, 9), QTime(12, 0)));
    dialog.LoadFrom(settings);
    EXPECT_EQ(stored(), std::make_pair(QDateTime(QDate(2023, 5, 1), QTime(8, 30)),
                                       QDateTime(QDate(2023, 5, 9), QTime(12, 0))));

    // Only the picker that was changed goes over to whole days: the upper bound moves from 12:00
    // to 23:59:59 of the picked day, while the lower one keeps its loaded 08:30.
    emit to.calendarWidget()->clicked(QDate(2023, 5, 10));
    EXPECT_EQ(stored(), std::make_pair(QDateTime(QDate(2023, 5, 1), QTime(8, 30)),
                                       QDateTime(QDate(2023, 5, 10), QTime(23, 59, 59))));
    emit from.calendarWidget()->clicked(QDate(2023, 4, 30));
    EXPECT_EQ(stored().first, QDateTime(QDate(2023, 4, 30), QTime(0, 0)));
}

// What is typed stays as typed; OK takes it only as a whole number of kilobytes.
TEST(OptionDlg, OkRefusesASizeThatIsNotAWholeNumberAndNamesItsField) {
    // OK is stricter than StoreTo: 12k, which StoreTo would turn into 0, and -3, which it would
    // store as it is, are both refused. 2147483648 is one more than a signed 32-bit integer holds.
    // Spaces around a number and the 0x form are accepted, and an empty field is stored as 0.
    const struct {
        const char* typed;
        int stored;  // -1: refused
    } cases[] = {
        {"1.5", -1},   {"12k", -1}, {"-3", -1},   {"2147483648", -1},
        {"1,000", -1}, {" 4 ", 4},  {"0x10", 16}, {"1234567890", 1234567890},
        {"", 0},
    };
    std::vector<QString> refusals;
    for (const char* name : {"MinEdit", "MaxEdit"}) {
        for (const auto& c : cases) {
            // Each case gets a dialog of its own, since an accepted OK closes it and the typed
            // text would otherwise add to that of the case before.
            TOptionDlg dialog;
            QObject::connect(&dialog, &TOptionDlg::Refused,
                             [&refusals](const QString& problem) { refusals.push_back(problem); });
            Child<QCheckBox>(dialog, "FileSizeCheckBox").setChecked(true);
            auto& edit = Child<QLineEdit>(dialog, name);
            // Sends real key presses instead of setting the text, so an edit that filtered or
            // limited the input would show up here; the ten digits of 1234567890 have to fit as
            // well.
            QTest::keyClicks(&edit, c.typed);
            EXPECT_EQ(edit.text(), c.typed) << name;
            dialog.open();
            // Drops whatever was told while the dialog was filled and opened, so that only the
            // answer to the click on OK is compared.
            refusals.clear();
            Child<QPushButton>(dialog, "OKBtn").click();
            const std::string what = std::string(name) + " \"" + c.typed + "\"";
            if (c.stored < 0) {
                // The second letter tells the fields apart: i in MinEdit, a in MaxEdit.
                const QString field = name[1] == 'i' ? "Min:" : "Max:";
                const QString told = "The " + field +
                                     " size must be a whole number of kilobytes, such as 1500: \"" +
                                     c.typed + "\" is not one.";
                EXPECT_EQ(refusals, std::vector<QString>{told}) << what;
                // After a refusal the dialog stays open with the text as typed, so the user can
                // correct it.
                EXPECT_TRUE(dialog.isVisible()) << what;
                EXPECT_EQ(edit.text(), c.typed) << what;
                continue;
            }
            EXPECT_TRUE(refusals.empty()) << what;
            EXPECT_FALSE(dialog.isVisible()) << what;
            vz::ScanSettings settings;
            dialog.StoreTo(settings);
            EXPECT_EQ(name[1] == 'i' ? settings.SizeMin : settings.SizeMax, c.stored) << what;
        }
    }
}

// The bounds are compared only while their filter is ticked, and equal bounds pass. An empty Max:
// stands for no upper bound, so 500 with no maximum is accepted although the empty field is stored
// as 0.
TEST(OptionDlg, OkRefusesALowerBoundAboveTheUpperOneAndStaysOpen) {
    const QString sizes = "The Min: size is larger than the Max: size.";
    const QString dates = "The From: date is later than the To: date.";
    const struct {
        const char* what;
        bool dateFilter, sizeFilter;
        QDate from, to;
        const char *min, *max;
        QString refusal;  // empty: OK closes the dialog
    } cases[] = {
        {"min above max", false, true, {}, {}, "500", "100", sizes},
        {"min equals max", false, true, {}, {}, "100", "100", {}},
        {"no max", false, true, {}, {}, "500", "", {}},
        {"size filter off", false, false, {}, {}, "500", "100", {}},
        {"from after to", true, false, QDate(2024, 5, 2), QDate(2024, 5, 1), "", "", dates},
        {"from and to one day", true, false, QDate(2024, 5, 2), QDate(2024, 5, 2), "", "", {}},
        {"date filter off", false, false, QDate(2024, 5, 2), QDate(2024, 5, 1), "", "", {}},
    };
    std::vector<QString> told;
    for (const auto& c : cases) {
        TOptionDlg dialog;
        QObject::connect(&dialog, &TOptionDlg::Refused,
                         [&told](const QString& problem) { told.push_back(problem); });
        Child<QCheckBox>(dialog, "FileDateCheckBox").setChecked(c.dateFilter);
        Child<QCheckBox>(dialog, "FileSizeCheckBox").setChecked(c.sizeFilter);
        // The size cases have no dates, and their pickers stay at what a new dialog shows.
        if (c.from.isValid()) {
            emit Child<QDateTimeEdit>(dialog, "FromDateTimePicker")
                .calendarWidget()
                ->clicked(c.from);
            emit Child<QDateTimeEdit>(dialog, "ToDateTimePicker").calendarWidget()->clicked(c.to);
        }
        Child<QLineEdit>(dialog, "MinEdit").setText(c.min);
        Child<QLineEdit>(dialog, "MaxEdit").setText(c.max);
        dialog.open();
        told.clear();
        Child<QPushButton>(dialog, "OKBtn").click();
        const std::vector<QString> expected =
            c.refusal.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.refusal};
        // Compares the whole list, so a refusal told twice fails just as a missing one does.
        EXPECT_EQ(told, expected) << c.what;
        EXPECT_EQ(dialog.isVisible(), !c.refusal.isEmpty()) << c.what;
        // A dialog that is still open also has the result Rejected, as nothing has accepted it
        // yet. The check of its visibility above is what tells a refused OK from a closed dialog.
        EXPECT_EQ(dialog.result(), c.refusal.isEmpty() ? QDialog::Accepted : QDialog::Rejected)
            << c.what;
    }
}

TEST(OptionDlg, DateTimeValuesCountDaysFromTheEndOf1899) {
    // Day 0 is 30 December 1899, so 2 is 1 January 1900 and .75 is 18:00.
    EXPECT_EQ(QDateTimeFromValue(2.75), QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
    EXPECT_DOUBLE_EQ(ValueFromQDateTime(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    // Below zero the whole part counts days back, but the fraction still counts forward from
    // midnight: -1.25 is one day back, 29 December, and then 06:00, not 18:00 of the 28th.
    EXPECT_EQ(QDateTimeFromValue(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(ValueFromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);

    // A time a hair short of midnight rounds up to the day after the one counted, whatever
    // the sign; the pickers show the very moment the settings file saves.
    const struct {
        // The fraction .9999999999 is about 9 microseconds short of midnight. For -1.9999999999
        // the whole part gives 29 December, and rounding the time up carries it on to the 30th;
        // for -0.9999999999 the day is the 30th and becomes the 31st.
        double value;
        QDateTime moment;
    } roundedUp[] = {
        {-1e-10, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {-0.9999999999, QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
        {-1.9999999999, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {45000.9999999999, QDateTime(QDate(2023, 3, 16), QTime(0, 0))},
    };
    for (const auto& c : roundedUp) {
        EXPECT_EQ(QDateTimeFromValue(c.value), c.moment) << c.value;
        EXPECT_EQ(c.moment.toString(Qt::ISODate).toStdString(), vz::FormatIsoDateTime(c.value))
            << c.value;
    }
}

TEST(OptionDlg, TabOrderStartsAtCancelAndEnterThenCancels) {
    TOptionDlg dialog;
    // Tab passes over disabled widgets, so both filters have to be on for their fields to appear
    // in the order.
    Child<QCheckBox>(dialog, "FileDateCheckBox").setChecked(true);
    Child<QCheckBox>(dialog, "FileSizeCheckBox").setChecked(true);
    ShowAndActivate(dialog);
    // Tab also steps through a picker's day, month and year before leaving it.
    std::vector<std::string> order{FocusedName()};
    // Runs until the focus is back at Cancel, where it started; the test on the size keeps the
    // loop from ending at that first entry. The limit of 40 presses ends it if the focus never
    // returns.
    for (int i = 0; i < 40 && (order.size() == 1 || order.back() != "CancelBtn"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Adds a name only when it changes, so the several stops inside one picker count as one.
        if (FocusedName() != order.back()) order.push_back(FocusedName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"CancelBtn",
                                               "SubdirCheckBox",
                                               "ReadAllCheckBox",
                                               "KeepPrioritiesButton",
                                               "FileDateCheckBox",
                                               "FromDateTimePicker",
                                               "ToDateTimePicker",
                                               "FileSizeCheckBox",
                                               "MinEdit",
                                               "MaxEdit",
                                               "HiddenFoldersCheckBox",
                                               "OnlyProtectedCheckBox",
                                               "ExcludedFolderList",
                                               "AddExcludedFolderButton",
                                               "RemoveExcludedFolderButton",
                                               "ExcludedNamesEdit",
                                               "UseCacheCheckBox",
                                               "ClearCacheBtn",
                                               "PruneEmptyCheckBox",
                                               "KeepJournalsSpinBox",
                                               "OKBtn",
                                               "CancelBtn"}));

    TOptionDlg fresh;
    ShowAndActivate(fresh);
    // Cancel has the focus in a newly opened dialog, so Enter presses it and not OK. A dialog that
    // has not been answered has the result Rejected too, so the check that it closed is needed as
    // well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(fresh.result(), QDialog::Rejected);
    EXPECT_FALSE(fresh.isVisible());
}

TEST(OptionDlg, EnterOnACheckBoxPressesOkAndEscapeCancels) {
    TOptionDlg dialog;
    ShowAndActivate(dialog);
    // A check box does not take Enter for itself, so the key goes on to the dialog, which presses
    // its default button. With the focus on a push button, as at opening, that button could answer
    // instead.
    Child<QCheckBox>(dialog, "SubdirCheckBox").setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The same dialog is opened again, so it must also work after it has been accepted once.
    ShowAndActivate(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Sets the application's font for the length of a scope and puts the former one back at its end,
// also when a failed ASSERT leaves the test early. Otherwise the tests that follow in the same
// process would run with the wrong font.
class WithAppFont {
public:
    // The former font is saved in the initialiser list, before the body replaces it.
    explicit WithAppFont(const QFont& font) : saved_(QApplication::font()) {
        QApplication::setFont(font);
    }
    ~WithAppFont() { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

TEST(OptionDlg, ReopensWithTheFocusAndPlaceItWasClosedWith) {
    // The dialog, centred on the window, fits the test's 800-pixel screen.
    WithAppFont small(QFont("DejaVu Sans Condensed", 7));
    QWidget mainWindow;
    mainWindow.setGeometry(30, 40, 760, 520);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    TOptionDlg dialog(&mainWindow);
    Child<QCheckBox>(dialog, "FileSizeCheckBox").setChecked(true);

    ShowAndActivate(dialog);
    EXPECT_EQ(FocusedName(), "CancelBtn");
    // The two centres may lie a pixel apart each way, as halving an odd width or height rounds.
    EXPECT_LE((dialog.geometry().center() - mainWindow.geometry().center()).manhattanLength(), 2);
    Child<QLineEdit>(dialog, "MaxEdit").setFocus();
    const QPoint movedTo(30, 40);
    dialog.windowHandle()->setPosition(movedTo);  // as the window manager would
    // Lets the move reach the dialog before it closes, as the place it has then is the one to come
    // back to.
    QCoreApplication::processEvents();
    dialog.reject();

    // With the main window elsewhere, a dialog that centred itself again would end up in another
    // place than the one it was moved to, and the check below would tell.
    mainWindow.move(300, 200);
    ShowAndActivate(dialog);
    EXPECT_EQ(FocusedName(), "MaxEdit");
    EXPECT_EQ(dialog.geometry().topLeft(), movedTo);
    dialog.reject();
}

// Position and size of a named widget within its parent, the unit in which the drawn layout is
// given.
QRect Rect(QWidget& dialog, const char* name) {
    return Child<QWidget>(dialog, name).geometry();
}

// With a font this small nothing has to grow, so every checked widget stands at its exact drawn
// pixel position. A change to the layout, or another font in its place, means new numbers here.
TEST(OptionDlg, KeepsItsDrawnLayoutWhenTheFontFits) {
    WithAppFont small(QFont("DejaVu Sans Condensed", 7));
    TOptionDlg dialog;
    EXPECT_EQ(dialog.objectName(), "OptionDlg");
    EXPECT_EQ(dialog.windowTitle(), "Scan Options");
    // The scope's controls stand in a column of their own to the right of the drawn ones.
    EXPECT_EQ(dialog.minimumSize(), QSize(712, 158));
    // The same as the minimum, which fixes the size so that the user cannot resize the dialog.
    EXPECT_EQ(dialog.maximumSize(), QSize(712, 158));
    EXPECT_EQ(Rect(dialog, "FromDateTimePicker"), QRect(163, 39, 82, 21));
    EXPECT_EQ(Rect(dialog, "MaxEdit"), QRect(276, 66, 56, 21));
    EXPECT_EQ(Rect(dialog, "FromLabel"), QRect(129, 43, 28, 13));
    EXPECT_EQ(Rect(dialog, "OKBtn"), QRect(197, 101, 73, 24));
}

TEST(OptionDlg, GrowsWithALargeFontInsteadOfClippingItsTexts) {
    WithAppFont large(QFont("DejaVu Sans", 14));
    TOptionDlg dialog;
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // The dialog grows by about the same factor both ways, keeping its drawn proportions of 712 to
    // 158, roughly 4.51. The tolerance leaves room for rounding to whole pixels.
    EXPECT_NEAR(double(dialog.width()) / dialog.height(), 712.0 / 158, 0.03);
    // Direct children only: the edit inside a picker lies within that picker and would count as an
    // overlap.
    const auto controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* control : controls) {
        const std::string name = control->objectName().toStdString();
        EXPECT_TRUE(dialog.rect().contains(control->geometry())) << name;
        // Line edits can scroll a text longer than themselves, so they are not held to their
        // smallest hinted width; push buttons are left out of this check too.
        const bool showsAWholeText =
            !qobject_cast<const QLineEdit*>(control) && !qobject_cast<const QPushButton*>(control);
        if (showsAWholeText) {
            EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
        }
        // Compares every control with every other; a control is let off against itself, as it
        // would always intersect its own area.
        for (const QWidget* other : controls)
            EXPECT_TRUE(control == other || !control->geometry().intersects(other->geometry()))
                << name << " overlaps " << other->objectName().toStdString();
    }
}

}  // namespace
