// Selecting and deleting duplicates.
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "removal/FileRemoval.h"
#include "removal/VerifiedRemoval.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/RemovalProgress.h"
#include "ui/UserDialogs.h"

namespace vz {

namespace {

// Repainting stays off while files are deleted and comes back however the deletion ends.
class RepaintSuspended {
public:
    explicit RepaintSuspended(QWidget& widget) : widget_(widget) {
        widget_.setUpdatesEnabled(false);
    }
    ~RepaintSuspended() { widget_.setUpdatesEnabled(true); }
    RepaintSuspended(const RepaintSuspended&) = delete;
    RepaintSuspended& operator=(const RepaintSuspended&) = delete;

private:
    QWidget& widget_;
};

// Removing many rows in one go makes the view start over; the rows that stay keep the
// selection, the current row and the top of the view they had.
class ViewPlace {
public:
    ViewPlace(QTableView& view, const std::vector<int>& removed) : view_(view), removed_(removed) {
        top_ = view.rowAt(0);
        current_ = view.currentIndex().row();
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            selected_.push_back(index.row());
    }

    void Restore() const {
        const QAbstractItemModel& model = *view_.model();
        if (top_ >= 0 && model.rowCount() > 0)
            view_.scrollTo(model.index(std::min(Shifted(top_), model.rowCount() - 1), 0),
                           QAbstractItemView::PositionAtTop);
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
    bool Kept(int row) const {
        return row >= 0 && !std::binary_search(removed_.begin(), removed_.end(), row);
    }
    int Shifted(int row) const {
        return row - static_cast<int>(std::lower_bound(removed_.begin(), removed_.end(), row) -
                                      removed_.begin());
    }

    QTableView& view_;
    const std::vector<int>& removed_;
    int top_ = -1, current_ = -1;
    std::vector<int> selected_;
};

std::vector<int> CheckedRows(const FilesModel& files) {
    std::vector<int> rows;
    for (int i = 0; i < files.Count(); ++i)
        if (files.Row(i).Checked) rows.push_back(i);
    return rows;
}

// The rows of every group that has a checked row, by group.
std::map<std::string, std::vector<int>> GroupsWithCheckedRows(const FilesModel& files) {
    std::map<std::string, std::vector<int>> groups;
    std::set<std::string> checkedKeys;
    for (int i = 0; i < files.Count(); ++i)
        if (files.Row(i).Checked) checkedKeys.insert(files.Row(i).GroupKey);
    for (int i = 0; i < files.Count(); ++i)
        if (checkedKeys.count(files.Row(i).GroupKey) != 0)
            groups[files.Row(i).GroupKey].push_back(i);
    return groups;
}

int GroupsWithEveryRowChecked(const FilesModel& files) {
    std::set<std::string> keys, keyWithUnchecked;
    for (int i = 0; i < files.Count(); ++i) {
        keys.insert(files.Row(i).GroupKey);
        if (!files.Row(i).Checked) keyWithUnchecked.insert(files.Row(i).GroupKey);
    }
    return static_cast<int>(keys.size() - keyWithUnchecked.size());
}

struct RemovalTally {
    std::vector<int> removed;  // ascending
    std::int64_t bytes = 0;
    int stayed = 0;
};

// Each checked file goes only while it is the file the scan read and, unless the user checked
// every copy of its group, while an unchecked copy still holds the same bytes. One that stays
// keeps its row, still checked, and says why.
RemovalTally RemoveCheckedFiles(FilesModel& files, RemovalAct act, RemovalOps& ops,
                                RemovalProgress& progress) {
    RemovalTally tally;
    RemovalRequest request;
    request.act = act;
    request.allowEveryCopy = true;  // the confirmation told the user how many groups that is
    for (const auto& [key, rows] : GroupsWithCheckedRows(files)) {
        if (progress.Cancelled()) break;
        std::vector<GroupMember> group;
        int checked = 0;
        for (int row : rows) {
            const ResultRow& entry = files.Row(row);
            group.push_back(GroupMember{entry.PathBytes, entry.Checked, entry.Stamp});
            checked += entry.Checked ? 1 : 0;
        }
        const std::vector<MemberResult> results = RemoveCheckedCopies(group, request, ops);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (results[k].outcome == RemovalOutcome::Removed) {
                tally.removed.push_back(rows[k]);
                tally.bytes += files.Row(rows[k]).Stamp.size;
            }
            if (results[k].outcome == RemovalOutcome::Kept) {
                files.SetKeptReason(rows[k], results[k].reason);
                ++tally.stayed;
            }
        }
        progress.Advance(checked);
    }
    std::sort(tally.removed.begin(), tally.removed.end());
    return tally;
}

// A group down to one unchecked row lists no duplicate any more: that row leaves the list, its
// file stays. A checked row that stayed is kept in sight for its tool tip.
std::vector<int> WithLoneRows(const FilesModel& files, const std::vector<int>& removed) {
    std::vector<int> rows = removed;
    int runStart = 0;
    for (int i = 1; i <= files.Count(); ++i) {
        if (i < files.Count() && files.Row(i).GroupKey == files.Row(runStart).GroupKey) continue;
        int leftCount = 0, left = -1;
        for (int row = runStart; row < i; ++row)
            if (!std::binary_search(removed.begin(), removed.end(), row)) {
                ++leftCount;
                left = row;
            }
        if (leftCount == 1 && !files.Row(left).Checked) rows.push_back(left);
        runStart = i;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

void TCloneForm::CheckAll1Click() {
    ShowPage(TabSheet2);
    Files().SetMarks(std::vector<bool>(static_cast<std::size_t>(Files().Count()), true));
}

void TCloneForm::UncheckAll1Click() {
    ShowPage(TabSheet2);
    Files().SetMarks(std::vector<bool>(static_cast<std::size_t>(Files().Count()), false));
}

// Neighbours only: the first row of each run of one group is kept, the rest are marked.
void TCloneForm::SmartSelect1Click() {
    ShowPage(TabSheet2);
    std::string current;
    for (int i = 0; i < Files().Count(); ++i) {
        const std::string& key = Files().Row(i).GroupKey;
        const bool startsRun = key != current;
        if (startsRun) current = key;
        Files().SetChecked(i, !startsRun);
    }
}

void TCloneForm::RemoveToolButtonClick() {
    RemoveCheckedRows(RemovalAct::Delete);
}

void TCloneForm::MoveToTrash1Click() {
    RemoveCheckedRows(RemovalAct::Trash);
}

void TCloneForm::RemoveCheckedRows(RemovalAct act) {
    if (scanInProgress_) return;
    ShowPage(TabSheet2);
    if (Files().Count() == 0) return;
    const std::vector<int> checked = CheckedRows(Files());
    if (checked.empty()) {
        Dialogs().Information(this, QStringLiteral("Please select some clone files to remove."));
        return;
    }
    if (!ConfirmRemoval(act, checked)) return;

    RepaintSuspended suspended(*FilesListView);
    RemovalProgress progress(this, act, static_cast<int>(checked.size()), RemovalProgressDelay);
    const RemovalTally tally = RemoveCheckedFiles(Files(), act, *Removal, progress);
    const std::vector<int> gone = WithLoneRows(Files(), tally.removed);
    const ViewPlace place(*FilesListView, gone);
    Files().RemoveRows(gone);
    place.Restore();
    NoteRemoval(act, static_cast<int>(tally.removed.size()), tally.bytes, tally.stayed,
                progress.Left());
}

// The question, then how much goes. No is the default where Enter would lose something for
// good: a permanent delete, or a group left without any copy.
bool TCloneForm::ConfirmRemoval(RemovalAct act, const std::vector<int>& checked) {
    const QString question = act == RemovalAct::Delete
                                 ? QStringLiteral("Do you sure to remove these selected files?")
                                 : QStringLiteral("Move the selected files to the trash?");
    std::int64_t bytes = 0;
    for (int row : checked) bytes += Files().Row(row).Stamp.size;
    QString details =
        QStringLiteral("%1 %2 (%3) will be %4.")
            .arg(checked.size())
            .arg(checked.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"))
            .arg(QString::fromUtf8(FormatFileSize(bytes, format_)))
            .arg(act == RemovalAct::Delete ? QStringLiteral("deleted permanently")
                                           : QStringLiteral("moved to the trash"));
    const int bare = GroupsWithEveryRowChecked(Files());
    if (bare > 0)
        details +=
            QStringLiteral("\n\nEvery copy is checked in %1 %2: no copy of %3 will be left.")
                .arg(bare)
                .arg(bare == 1 ? QStringLiteral("group") : QStringLiteral("groups"))
                .arg(bare == 1 ? QStringLiteral("its content") : QStringLiteral("their content"));
    const bool defaultNo = act == RemovalAct::Delete || bare > 0;
    return Dialogs().Confirm(this, question, details, defaultNo) == ConfirmAnswer::Yes;
}

}  // namespace vz
