/*
 * Lets the user order, switch on and off, add and remove the rules of a keep priority list. The
 * list widget is the only store: each row carries its rule and text as item data and its on state
 * as the check mark. LoadFrom fills the rows from a saved list and Priorities reads them back from
 * top to bottom. Changes of the current row or its place lead to ShowButtonsEnabled, and texts are
 * checked both when a rule is added and when the dialog is accepted.
 */
#include "settings/KeepPrioritiesUnit.h"

#include <QKeyEvent>
#include <QListWidget>
#include <algorithm>
#include <string>

#include "ui_KeepPrioritiesUnit.h"

namespace {

using vz::KeepPriorities;
using vz::KeepPriority;
using vz::PriorityRule;

// The rule and its text are kept under their own roles, so the caption is for display alone and is
// never parsed back.
constexpr int RuleRole = Qt::UserRole;
constexpr int TextRole = Qt::UserRole + 1;

// Rules with a text may appear many times and can be removed; the others are fixed rows, shown
// once and only switched off.
bool TakesText(PriorityRule rule) {
    return rule == PriorityRule::Prefer || rule == PriorityRule::Avoid;
}

QString RuleCaption(PriorityRule rule, const QString& text) {
    switch (rule) {
        case PriorityRule::FolderOrder:
            return QStringLiteral("Folder order: under the folder higher in the folder list");
        case PriorityRule::NotHidden:
            return QStringLiteral("Not in a hidden folder");
        case PriorityRule::NoCopyMark:
            return QStringLiteral("No copy mark, such as (copy), Copy of or (1)");
        case PriorityRule::Oldest:
            return QStringLiteral("Oldest");
        case PriorityRule::Newest:
            return QStringLiteral("Newest");
        case PriorityRule::ShortestPath:
            return QStringLiteral("Shortest path");
        case PriorityRule::Shallowest:
            return QStringLiteral("Fewest folders deep");
        case PriorityRule::Prefer:
            return QStringLiteral("Path contains \"%1\" (prefer)").arg(text);
        case PriorityRule::Avoid:
            return QStringLiteral("Path contains \"%1\" (avoid)").arg(text);
        case PriorityRule::Path:
            break;
    }
    return QStringLiteral("Full path in byte order");
}

PriorityRule RuleOf(const QListWidgetItem& item) {
    return static_cast<PriorityRule>(item.data(RuleRole).toInt());
}

// The item has no owner yet: the caller must put it into a list, which then deletes it.
QListWidgetItem* NewItem(const KeepPriority& priority) {
    auto* item = new QListWidgetItem;
    // Not a drop target itself: a rule dragged onto another goes beside it, never over it.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                   Qt::ItemIsDragEnabled);
    item->setData(RuleRole, static_cast<int>(priority.rule));
    item->setData(TextRole, QString::fromStdString(priority.text));
    item->setCheckState(priority.on ? Qt::Checked : Qt::Unchecked);
    item->setText(RuleCaption(priority.rule, QString::fromStdString(priority.text)));
    return item;
}

// The rows the dialog shows for a saved list: the path rule goes (it always closes the list),
// each fixed rule appears once, and whatever an active path rule left without effect is off.
KeepPriorities ShownPriorities(const KeepPriorities& saved) {
    // For example, Oldest on, Path on, Newest on gives Oldest on and Newest off, with no Path row
    // from the saved list.
    KeepPriorities shown;
    bool closed = false;
    auto listed = [&shown](PriorityRule rule) {
        return std::any_of(shown.begin(), shown.end(),
                           [rule](const KeepPriority& p) { return p.rule == rule; });
    };
    for (KeepPriority priority : saved) {
        if (priority.rule == PriorityRule::Path) {
            // Only a path rule that is on closes the list; one that is off is dropped without
            // effect on the rules after it.
            closed = closed || priority.on;
            continue;
        }
        // The first copy of a fixed rule wins, even when it is off and a later one is on.
        if (!TakesText(priority.rule) && listed(priority.rule)) continue;
        priority.on = priority.on && !closed;
        shown.push_back(priority);
    }
    // Default rules the saved list lacks go to the end, switched off, so the user can find them
    // but the saved choice keeps its meaning.
    for (KeepPriority priority : vz::DefaultKeepPriorities()) {
        if (listed(priority.rule)) continue;
        priority.on = false;
        shown.push_back(priority);
    }
    return shown;
}

// Why the text cannot be a path text rule's; empty when it can.
QString TextProblem(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral(
            "A Prefer or Avoid rule needs the text a path contains, such as /Photos/: type it "
            "in Path text.");
    if (text.contains(QLatin1Char('\n')) || text.contains(QChar(0)))
        return QStringLiteral(
            "The text of a Prefer or Avoid rule may not hold a line break or a NUL character.");
    return {};
}

}  // namespace

TKeepPrioritiesDlg::TKeepPrioritiesDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TKeepPrioritiesDlg>()) {
    // Creates the widgets, so it must come before any connect. The connections in turn precede
    // LoadFrom, so its first selection already reaches PriorityListSelect.
    ui->setupUi(this);
    connect(ui->MoveUpButton, &QPushButton::clicked, this, &TKeepPrioritiesDlg::MoveUpButtonClick);
    connect(ui->MoveDownButton, &QPushButton::clicked, this,
            &TKeepPrioritiesDlg::MoveDownButtonClick);
    connect(ui->AddPreferButton, &QPushButton::clicked, this,
            &TKeepPrioritiesDlg::AddPreferButtonClick);
    connect(ui->AddAvoidButton, &QPushButton::clicked, this,
            &TKeepPrioritiesDlg::AddAvoidButtonClick);
    connect(ui->RemoveButton, &QPushButton::clicked, this, &TKeepPrioritiesDlg::RemoveButtonClick);
    connect(ui->DefaultButton, &QPushButton::clicked, this,
            &TKeepPrioritiesDlg::DefaultButtonClick);
    connect(ui->PriorityList, &QListWidget::currentRowChanged, this,
            &TKeepPrioritiesDlg::PriorityListSelect);
    // A drag moves the row after the current-row signal; the buttons follow its new place.
    connect(ui->PriorityList->model(), &QAbstractItemModel::rowsMoved, this,
            &TKeepPrioritiesDlg::ShowButtonsEnabled);
    ui->PathTextEdit->installEventFilter(this);
    LoadFrom(vz::DefaultKeepPriorities());
}

// Defined here because deleting the ui object needs its complete type, which the generated header
// provides.
TKeepPrioritiesDlg::~TKeepPrioritiesDlg() = default;

bool TKeepPrioritiesDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->PathTextEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Swallowed here, since Enter would otherwise go on to the dialog and press its default
        // button while the user is still typing a text.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TKeepPrioritiesDlg::LoadFrom(const KeepPriorities& priorities) {
    ui->PriorityList->clear();
    for (const KeepPriority& priority : ShownPriorities(priorities))
        ui->PriorityList->addItem(NewItem(priority));
    ui->PriorityList->setCurrentRow(0);
    // Called outright, as the row signal comes only when the current row changes.
    ShowButtonsEnabled();
}

KeepPriorities TKeepPrioritiesDlg::Priorities() const {
    KeepPriorities priorities;
    for (int row = 0; row < ui->PriorityList->count(); ++row) {
        const QListWidgetItem& item = *ui->PriorityList->item(row);
        priorities.push_back({RuleOf(item), item.data(TextRole).toString().toStdString(),
                              item.checkState() == Qt::Checked});
    }
    return priorities;
}

void TKeepPrioritiesDlg::MoveUpButtonClick() {
    MoveCurrentRow(-1);
}

void TKeepPrioritiesDlg::MoveDownButtonClick() {
    MoveCurrentRow(1);
}

void TKeepPrioritiesDlg::MoveCurrentRow(int by) {
    QListWidget& list = *ui->PriorityList;
    const int from = list.currentRow();
    const int to = from + by;
    // Checked before takeItem, because a taken item belongs to no list until it is inserted again.
    // Without a current row, from is -1.
    if (from < 0 || to < 0 || to >= list.count()) return;
    // The target index counts the rows left after the take: moving A down in A B C leaves B C, and
    // inserting at 1 gives B A C.
    list.insertItem(to, list.takeItem(from));
    list.setCurrentRow(to);
    ShowButtonsEnabled();
}

void TKeepPrioritiesDlg::AddPreferButtonClick() {
    AddTextRule(PriorityRule::Prefer);
}

void TKeepPrioritiesDlg::AddAvoidButtonClick() {
    AddTextRule(PriorityRule::Avoid);
}

void TKeepPrioritiesDlg::AddTextRule(PriorityRule rule) {
    const QString text = ui->PathTextEdit->text();
    const QString problem = TextProblem(text);
    if (!problem.isEmpty()) {
        emit Refused(problem);
        ui->PathTextEdit->setFocus();
        return;
    }
    QListWidget& list = *ui->PriorityList;
    // The new rule goes above the current row, pushing that one down, or to the top when no row is
    // current (-1 becomes 0).
    const int row = std::max(list.currentRow(), 0);
    list.insertItem(row, NewItem({rule, text.toStdString(), true}));
    // Selecting the new row also updates the buttons, through the row signal.
    list.setCurrentRow(row);
}

void TKeepPrioritiesDlg::RemoveButtonClick() {
    QListWidgetItem* item = ui->PriorityList->currentItem();
    if (!item || !TakesText(RuleOf(*item))) return;  // the fixed rules are switched off instead
    // Deleting an item also takes it out of its list widget; the buttons are set again once the
    // row is gone.
    delete item;
    ShowButtonsEnabled();
}

void TKeepPrioritiesDlg::DefaultButtonClick() {
    LoadFrom(vz::DefaultKeepPriorities());
}

void TKeepPrioritiesDlg::PriorityListSelect() {
    const QListWidgetItem* item = ui->PriorityList->currentItem();
    // A text rule's text is copied to the edit field, where it can serve as the start of another
    // rule. A fixed rule leaves the field as it is, so text being typed is not lost.
    if (item && TakesText(RuleOf(*item)))
        ui->PathTextEdit->setText(item->data(TextRole).toString());
    ShowButtonsEnabled();
}

void TKeepPrioritiesDlg::ShowButtonsEnabled() {
    const QListWidget& list = *ui->PriorityList;
    const int row = list.currentRow();
    ui->MoveUpButton->setEnabled(row > 0);
    // The test for row >= 0 matters: with no current row, -1 + 1 < count would hold for any list
    // that has rows. In the next line it keeps item(row) from being null.
    ui->MoveDownButton->setEnabled(row >= 0 && row + 1 < list.count());
    ui->RemoveButton->setEnabled(row >= 0 && TakesText(RuleOf(*list.item(row))));
}

// Rows loaded from a saved list have not passed AddTextRule's check, so every text rule is checked
// here, also those switched off. The first bad one is selected and reported, and the dialog stays
// open because QDialog::accept is not reached.
void TKeepPrioritiesDlg::accept() {
    for (int row = 0; row < ui->PriorityList->count(); ++row) {
        const QListWidgetItem& item = *ui->PriorityList->item(row);
        if (!TakesText(RuleOf(item))) continue;
        const QString problem = TextProblem(item.data(TextRole).toString());
        if (problem.isEmpty()) continue;
        ui->PriorityList->setCurrentRow(row);
        emit Refused(problem);
        ui->PathTextEdit->setFocus();
        return;
    }
    QDialog::accept();
}
