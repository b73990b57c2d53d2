// Selecting and deleting duplicates.
#include <QTableView>
#include <algorithm>
#include <exception>
#include <vector>

#include "platform/FileIo.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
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

// Each file is deleted by the path bytes the scan found, and only while it is still the file
// the scan read. One that cannot be deleted keeps its row, still checked.
std::vector<int> DeleteFiles(const FilesModel& files, const std::vector<int>& rows) {
    std::vector<int> deleted;
    for (int row : rows) {
        try {
            const ResultRow& entry = files.Row(row);
            if (DeleteRecordedFile(entry.PathBytes, entry.Stamp) == DeleteResult::Deleted)
                deleted.push_back(row);
        } catch (const std::exception&) {
            // one failure never stops the others
        }
    }
    return deleted;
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
    ShowPage(TabSheet2);
    if (Files().Count() == 0) return;
    const std::vector<int> checked = CheckedRows(Files());
    if (checked.empty()) {
        Dialogs().Information(this, QStringLiteral("Please select some clone files to remove."));
        return;
    }
    const QString question = QStringLiteral("Do you sure to remove these selected files?");
    if (Dialogs().Confirm(this, question) != ConfirmAnswer::Yes) return;

    RepaintSuspended suspended(*FilesListView);
    const std::vector<int> deleted = DeleteFiles(Files(), checked);
    const ViewPlace place(*FilesListView, deleted);
    Files().RemoveRows(deleted);
    place.Restore();
}

}  // namespace vz
