/*
 * Feeds scan results to the table view and keeps filter, shading, order and marks in step.
 * ShowResult stores the result and starts a timer whose slices insert rows; each insertion or
 * model reset runs ApplyFilter, which hides whole groups and then reshades those in sight. Which
 * groups are hidden is kept by the view alone, and the marking, counting and exporting methods
 * read it back from there. Row numbers double as indexes into the result's files, so whatever
 * removes or reorders rows makes remembered numbers stale.
 */
#include "ui/ResultsController.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "results/GroupViews.h"
#include "results/KeepRules.h"
#include "results/Protection.h"
#include "results/ResultTexts.h"
#include "results/Selections.h"
#include "ui/FilesModel.h"
#include "ui/FoldersModel.h"
#include "ui/ScanStatus.h"

namespace vz {

namespace {

// About 5 ms of the view's and the filter's work on a loaded machine.
constexpr int kRowsPerSlice = 100000;

// The extra order takes the number just past the last column, so OrderBy checks both with one
// range test and the header can tell it from a real column.
static_assert(ResultsController::SpaceToFreeOrder == FilesModel::ColumnCount,
              "the space to free orders by no column");

GroupOrderKey KeyOfColumn(int column) {
    switch (column) {
        case ResultsController::SpaceToFreeOrder:
            return GroupOrderKey::SpaceToFree;
        case FilesModel::FileSizeColumn:
            return GroupOrderKey::Size;
        case FilesModel::FileDateColumn:
            return GroupOrderKey::Date;
        case FilesModel::FolderNameColumn:
            return GroupOrderKey::Folder;
        default:
            return GroupOrderKey::Name;
    }
}

// Removing many rows in one go makes the view start over; the rows that stay keep the
// selection, the current row and the top of the view they had.
class ViewPlace {
public:
    // Must be built before the rows go, as it reads their old numbers from the view. `removed` has
    // to be ascending and outlive this object, which keeps a reference to it.
    ViewPlace(QTableView& view, const std::vector<int>& removed) : view_(view), removed_(removed) {
        top_ = view.rowAt(0);
        current_ = view.currentIndex().row();
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            selected_.push_back(index.row());
    }

    void Restore() const {
        const QAbstractItemModel& model = *view_.model();
        // If the top row itself went, the next row that stays takes its place; if none follows,
        // the last row does.
        if (top_ >= 0 && model.rowCount() > 0)
            view_.scrollTo(model.index(std::min(Shifted(top_), model.rowCount() - 1), 0),
                           QAbstractItemView::PositionAtTop);
        // NoUpdate moves the current row without touching the selection, which is rebuilt row by
        // row below.
        if (Kept(current_))
            view_.selectionModel()->setCurrentIndex(model.index(Shifted(current_), 0),
                                                    QItemSelectionModel::NoUpdate);
        for (int row : selected_)
            if (Kept(row))
                view_.selectionModel()->select(
                    model.index(Shifted(row), 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private:
    // A row of -1, meaning there was none, counts as not kept.
    bool Kept(int row) const {
        return row >= 0 && !std::binary_search(removed_.begin(), removed_.end(), row);
    }
    // Subtracts the removed rows above `row`. With 2, 3 and 7 removed, row 9 becomes 6; removed
    // row 3 becomes 2, which is where old row 4 ends up.
    int Shifted(int row) const {
        return row - static_cast<int>(std::lower_bound(removed_.begin(), removed_.end(), row) -
                                      removed_.begin());
    }

    QTableView& view_;
    const std::vector<int>& removed_;
    int top_ = -1, current_ = -1;
    std::vector<int> selected_;
};

}  // namespace

ResultsController::ResultsController(QTableView& files, QTableView& folderGroups, QLineEdit& filter,
                                     const RegionalFormat& format, QObject* parent)
    : QObject(parent), view_(files), filter_(filter), format_(format) {
    files_ = new FilesModel(format_, this);
    folders_ = new FoldersModel(format_, this);
    view_.setModel(files_);
    folderGroups.setModel(folders_);
    // Folder groups that hold departing files are dropped too, so the two pages agree.
    connect(files_, &FilesModel::RowsLeaving, folders_, &FoldersModel::DropGroupsHolding);
    // A new scan, a removal or a new order makes the view start over, and forget what it hid.
    connect(files_, &QAbstractItemModel::modelReset, this,
            [this] { ApplyFilter(0, files_->Count() - 1); });
    // New rows come into the view visible, so each slice is filtered as it arrives.
    connect(files_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { ApplyFilter(first, last); });
    view_.horizontalHeader()->setSectionsClickable(true);
    sliceTimer_ = new QTimer(this);
    // An interval of 0 fires again each time the event loop has dealt with what was waiting, so
    // input gets its turn between slices.
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, &ResultsController::ShowSlice);
    ShowSortIndicator();
}

ResultsController::~ResultsController() = default;

void ResultsController::ShowResult(ScanResult result, std::vector<FolderGroup> folderGroups,
                                   std::function<void()> shown) {
    files_->Result() = std::move(result);
    folders_->SetGroups(std::move(folderGroups));
    shown_ = std::move(shown);
    sliceTimer_->start();
}

// A command run meanwhile takes the rest at once; the next slice then finds none left.
void ResultsController::ShowSlice() {
    // False means rows are still to come, and the timer keeps running.
    if (!files_->FlushSome(kRowsPerSlice)) return;
    sliceTimer_->stop();
    // The timer is stopped and shown_ emptied before the call, so the callback may itself start
    // another ShowResult. `shown` must hold a function: calling an empty one throws.
    std::exchange(shown_, nullptr)();
}

// The selection comes first, while the checks are still those the grouping set; the last step adds
// more. Groups are dropped before that step, so marks are set just in those that stay.
void ResultsController::SettleResult(bool onlyProtected) {
    SelectLastCheckedRow();
    files_->ShowCopiesReordered();
    files_->DropProtectedGroups();
    if (onlyProtected) files_->KeepOnlyProtectedGroups();
    files_->Mark(CheckBesideProtectedCopies);
}

void ResultsController::Clear() {
    files_->Clear();
    folders_->Clear();
    ForgetOrder();
}

std::vector<bool> ResultsController::ShownGroups() const {
    const std::vector<ResultGroup>& groups = files_->Result().groups;
    std::vector<bool> shown(groups.size());
    // The first row speaks for its group, because ApplyFilter hides or shows a group whole.
    for (std::size_t g = 0; g < groups.size(); ++g)
        shown[g] = !view_.isRowHidden(static_cast<int>(groups[g].begin));
    return shown;
}

// The filter's state lives in the view while the marks work on the ScanResult, so one flag per
// group, in group order, carries it across.
void ResultsController::MarkShown(const std::function<void(ScanResult&)>& marks) {
    const std::vector<bool> shown = ShownGroups();
    files_->Mark([&](ScanResult& result) { MarkShownGroups(result, shown, marks); });
}

bool ResultsController::MarkSelected(MarkChange change) {
    std::vector<std::size_t> files;
    for (int row : SelectedRows())
        if (!view_.isRowHidden(row)) files.push_back(static_cast<std::size_t>(row));
    if (files.empty()) return false;
    files_->Mark([&](ScanResult& result) { MarkFiles(result, files, change); });
    return true;
}

void ResultsController::ApplyKeepRule(KeepRule rule, const std::vector<std::string>& folders) {
    // Qualified because the method of the same name would otherwise hide the free function.
    MarkShown([&](ScanResult& result) { vz::ApplyKeepRule(result, rule, folders); });
}

void ResultsController::ApplyKeepPriorities(const KeepPriorities& priorities,
                                            const std::vector<std::string>& walkedFolders) {
    files_->OrderCopies(priorities, walkedFolders);
}

std::vector<int> ResultsController::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : view_.selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt promises no order for selected rows. Sorted, they suit DropRows, and the front one is the
    // topmost, as CurrentRow expects.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Returns -1 when there is neither a current nor a selected row.
int ResultsController::CurrentRow() const {
    const QModelIndex current = view_.currentIndex();
    if (current.isValid()) return current.row();
    const std::vector<int> selected = SelectedRows();
    return selected.empty() ? -1 : selected.front();
}

// The last checked file the grouping added is the selected row.
void ResultsController::SelectLastCheckedRow() {
    const std::vector<ResultFile>& files = files_->Result().files;
    // The test comes before the decrement, so the unsigned index ends after file 0 without
    // wrapping. With no file checked, the selection stays as it was.
    for (std::size_t i = files.size(); i-- > 0;) {
        if (!files[i].checked) continue;
        // Selecting does not set the current index, so CurrentGroupText does not take this row for
        // one the user went to.
        view_.selectionModel()->select(
            files_->index(static_cast<int>(i), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
}

bool ResultsController::OrderBy(int column) {
    if (column < 0 || column > SpaceToFreeOrder) return false;
    const GroupOrderKey key = KeyOfColumn(column);
    // Must run before sortColumn_ changes, as it compares with the previous order. Choosing column
    // 2 twice gives its natural direction, then the reverse; going to column 1 and back starts
    // with the natural one again.
    sortDescending_ = column == sortColumn_ ? !sortDescending_ : DescendingFirst(key);
    sortColumn_ = column;
    files_->OrderGroups(key, sortDescending_);
    ShowSortIndicator();
    return true;
}

// Sorts again by the same key and direction, where OrderBy would flip it. Does nothing while the
// groups are in the scan's order.
void ResultsController::KeepOrder() {
    if (sortColumn_ >= 0) files_->OrderGroups(KeyOfColumn(sortColumn_), sortDescending_);
}

void ResultsController::ForgetOrder() {
    sortColumn_ = -1;
    ShowSortIndicator();
}

void ResultsController::ShowSortIndicator() {
    QHeaderView* header = view_.horizontalHeader();
    // Both -1, the scan's own order, and SpaceToFreeOrder, past the last column, leave the arrow
    // hidden.
    header->setSortIndicatorShown(sortColumn_ >= 0 && sortColumn_ < FilesModel::ColumnCount);
    header->setSortIndicator(sortColumn_,
                             sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Hides the rows of groups with no path holding the filter's text, and while a scan runs the
// groups with every copy protected, which leave at its end; a group is shown or hidden whole,
// so rows between first and last are widened to their groups.
void ResultsController::ApplyFilter(int first, int last) {
    const std::string text = filter_.text().toStdString();
    const ScanResult& result = files_->Result();
    // An empty list arrives here with last at -1, so the loop does not run.
    if (last >= files_->Count()) last = files_->Count() - 1;
    int row = first;
    while (row >= 0 && row <= last) {
        const ResultGroup& group = result.GroupOf(static_cast<std::size_t>(row));
        const bool shown = (text.empty() || GroupMatches(result, group, text)) &&
                           !EveryCopyProtected(result, group);
        // A group may be only partly in the view. If 100000 rows are in and a group starts at row
        // 99998, two of its rows are handled now; the next slice starts inside the group and goes
        // back to its beginning.
        const int end = std::min(static_cast<int>(group.end), files_->Count());
        // Equal values mean the row is in the wrong state; rows already right are left alone,
        // which spares the view needless work.
        for (int i = static_cast<int>(group.begin); i < end; ++i)
            if (view_.isRowHidden(i) == shown) view_.setRowHidden(i, !shown);
        row = end;
    }
    // Runs after the hiding, since the shades depend on which groups are in sight.
    ShadeShownGroups(first);
}

// Neighbours in sight never share a shade, whatever the filter, a removal or a protection took
// from between them.
void ResultsController::ShadeShownGroups(int row) {
    ScanResult& result = files_->Result();
    if (row < 0 || row >= files_->Count()) return;
    std::size_t g = result.files[static_cast<std::size_t>(row)].group;
    std::uint8_t next = 0;
    // Looks upwards for the nearest group in sight and starts with the opposite of its shade, 1
    // after 0 and 0 after 1. With none above, the shading starts at 0.
    for (std::size_t before = g; before-- > 0;)
        if (!view_.isRowHidden(static_cast<int>(result.groups[before].begin))) {
            next = static_cast<std::uint8_t>(1 - result.groups[before].shade);
            break;
        }
    bool changed = false;
    // Groups whose rows have not reached the view yet are left for a later slice.
    for (; g < result.groups.size() && static_cast<int>(result.groups[g].begin) < files_->Count();
         ++g) {
        // A hidden group does not use up a shade: with the middle one of three groups hidden, the
        // outer two get 0 and 1.
        if (view_.isRowHidden(static_cast<int>(result.groups[g].begin))) continue;
        changed = changed || result.groups[g].shade != next;
        result.groups[g].shade = next;
        next = static_cast<std::uint8_t>(1 - next);
    }
    // The shades were written straight into the result, so the view has to be told to repaint.
    if (changed) view_.viewport()->update();
}

void ResultsController::DropRows(const std::vector<int>& ascendingRows) {
    // Built before RemoveRows, while the view still has its selection and scroll position.
    const ViewPlace place(view_, ascendingRows);
    files_->RemoveRows(ascendingRows);
    place.Restore();
}

// Every file is counted, the copies that stay apart: not every listed file is one to remove.
QString ResultsController::CountsText() const {
    const ResultCounts& counts = files_->Counts();
    // The copies to keep are the files left unchecked: 5 files with 2 checked give 3 to keep. The
    // three counted texts go in with one arg call, and the later calls fill the markers still
    // open, lowest number first.
    QString text =
        QStringLiteral("%1, %2 (%3 to keep), %4 checked: %5 to free")
            .arg(Counted(counts.groups, "group", "groups"), Counted(counts.files, "file", "files"),
                 Counted(counts.files - counts.checked, "copy", "copies"))
            .arg(counts.checked)
            .arg(QString::fromUtf8(FormatFileSize(counts.checkedBytes, format_)));
    const QString group = CurrentGroupText();
    if (!group.isEmpty()) text += QStringLiteral("; ") + group;
    return text;
}

// Only a row the user went to: a row selected by the scan is not where the user looks.
QString ResultsController::CurrentGroupText() const {
    const int row = view_.currentIndex().row();
    // Without a current index the row is -1, and the status text then goes without its group part.
    if (row < 0 || row >= files_->Count() || view_.isRowHidden(row)) return {};
    const ScanResult& result = files_->Result();
    const ResultGroup& group = result.GroupOf(static_cast<std::size_t>(row));
    return QStringLiteral("this group: %1, %2 to free")
        .arg(Counted(group.Size(), "copy", "copies"),
             QString::fromUtf8(FormatFileSize(SpaceToFree(result, group), format_)));
}

// A question about the checked files says how many of them the filter keeps out of sight.
QString ResultsController::HiddenCheckedNote() const {
    // Counted row by row, so the cost grows with the list. The text is empty when nothing is
    // hidden, and otherwise opens with a blank line so that it can be appended to a question.
    std::int64_t hidden = 0;
    for (int row = 0; row < files_->Count(); ++row)
        if (files_->File(row).checked && view_.isRowHidden(row)) ++hidden;
    if (hidden == 0) return QString();
    return QStringLiteral("\n\n%1 of them %2 hidden by the filter.")
        .arg(hidden)
        .arg(hidden == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

std::int64_t ResultsController::HiddenGroupCount() const {
    const std::vector<bool> shown = ShownGroups();
    return static_cast<std::int64_t>(std::count(shown.begin(), shown.end(), false));
}

ScanResult ResultsController::ShownPart() const {
    // Works on a copy, so the page's own list keeps its hidden groups.
    ScanResult part = files_->Result();
    const std::vector<bool> shown = ShownGroups();
    std::vector<std::size_t> hiddenFiles;
    for (std::size_t g = 0; g < part.groups.size(); ++g)
        if (!shown[g])
            for (std::uint32_t i = part.groups[g].begin; i < part.groups[g].end; ++i)
                hiddenFiles.push_back(i);
    // The hidden files are gathered first and removed in one call: removing them one group at a
    // time would shift the indexes still to be read.
    part.RemoveFiles(hiddenFiles);
    return part;
}

}  // namespace vz
