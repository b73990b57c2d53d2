#pragma once
// The result rows of FilesListView: what each row shows, its group shade and check mark, and
// the file's true path and stamp for deletion.
#include <QAbstractTableModel>
#include <cstdint>
#include <deque>
#include <vector>

#include "grouping/ListDuplicates.h"

namespace vz {

class FilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileNameColumn, FileSizeColumn, FileDateColumn, FolderNameColumn, ColumnCount };
    static constexpr int ImageIndexRole = Qt::UserRole;

    explicit FilesModel(QObject* parent = nullptr);

    // Rows are appended while the grouping runs but reach the view in batches: telling the
    // view about each of 200,000 rows costs more than building them.
    void Append(ResultRow row);
    void Flush();  // makes every appended row a row of the model
    int AppendedCount() const { return static_cast<int>(rows_.size()); }

    int Count() const { return shown_; }
    const ResultRow& Row(int i) const { return rows_.at(i); }
    void SetChecked(int i, bool checked);
    // Why a removal left the row's file where it was; shown as the row's tool tip.
    void SetKeptReason(int i, const std::string& reason);
    // Sets every row's mark at once and tells the view once, not once per row.
    void SetMarks(const std::vector<bool>& checked);
    // Rows in ascending order. The view starts over once rather than once per row, which
    // would take minutes for many thousand rows.
    void RemoveRows(const std::vector<int>& ascendingRows);
    void Clear();

    // Running totals over every row, kept as marks change so the status bar never counts.
    int GroupCount() const { return groups_; }
    std::int64_t CheckedBytes() const { return checkedBytes_; }
    int CheckedCount() const { return checkedCount_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVariant DisplayText(const ResultRow& row, int column) const;
    void CountMark(const ResultRow& row, int sign);
    void RecountTotals();

    std::deque<ResultRow> rows_;  // grows without moving the rows it holds
    int shown_ = 0;               // the first rows_, the ones the view knows of
    int groups_ = 0;              // rows of one group are neighbours
    int checkedCount_ = 0;
    std::int64_t checkedBytes_ = 0;
};

}  // namespace vz
