#pragma once
// The result list of FilesListView: the scan result, shown one file per row in its groups'
// shades, with its check marks. Texts are made only for the rows the view asks for.
#include <QAbstractTableModel>
#include <QIcon>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "results/GroupViews.h"
#include "results/KeepPriorities.h"
#include "results/ResultCounts.h"
#include "results/ReturningRows.h"
#include "results/ScanResult.h"

namespace vz {

class FilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileNameColumn, FileSizeColumn, FileDateColumn, FolderNameColumn, ColumnCount };
    static constexpr int ImageIndexRole = Qt::UserRole;

    explicit FilesModel(const RegionalFormat& format, QObject* parent = nullptr);

    // The grouping adds files here while it runs; they reach the view in batches, telling
    // the view about each of 200,000 rows costs more than building them.
    ScanResult& Result() { return result_; }
    const ScanResult& Result() const { return result_; }
    void Flush();  // makes every added file a row of the model
    // Makes up to `rows` more added files rows of the model; false while some are left.
    bool FlushSome(int rows);
    int AppendedCount() const { return static_cast<int>(result_.files.size()); }

    int Count() const { return shown_; }
    const ResultFile& File(int i) const { return result_.files.at(static_cast<std::size_t>(i)); }
    std::string Path(int i) const { return result_.Path(static_cast<std::size_t>(i)); }
    // False, the row staying unchecked, when its file is protected and was to be checked.
    bool SetChecked(int i, bool checked);
    // Why a removal left the row's file where it was; shown as the row's tool tip.
    void SetKeptReason(int i, const std::string& reason);
    // The same for many rows, the view told once.
    void SetKeptReasons(const std::vector<std::pair<int, std::string>>& reasons);
    // While another thread reads the result, a click or key changes no mark.
    void SetFrozen(bool frozen) { frozen_ = frozen; }
    // Sets marks on the whole result at once and tells the view once, not once per row.
    void Mark(const std::function<void(ScanResult&)>& marks);
    // The groups in another order, each group's rows together; the view starts over.
    void OrderGroups(GroupOrderKey key, bool descending);
    // Rows in ascending order. The view starts over once rather than once per row, which
    // would take minutes for many thousand rows.
    void RemoveRows(const std::vector<int>& ascendingRows);
    // The groups with every copy protected leave the list; the shades alternate again.
    void DropProtectedGroups();
    // Only the groups with a protected copy stay; the shades alternate again.
    void KeepOnlyProtectedGroups();
    // Each group's copies in the order of `priorities`, the first staying; the view starts
    // over. `folders`: the listed folders as the scan walked them.
    void OrderCopies(const KeepPriorities& priorities, const std::vector<std::string>& folders);
    // The scan put the copies of groups already shown in their order.
    void ShowCopiesReordered();
    void Clear();
    // Files an undo put back come back as rows (see PutRowsBack); the view starts over.
    void PutRowsBack(const std::vector<LeavingGroup>& groups, const std::set<std::string>& back);

    // Counted again only after a change, so the status bar rarely counts.
    const ResultCounts& Counts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Before rows leave the list, with their files' folders, each once: the files went or
    // are links now.
    void RowsLeaving(const std::vector<std::string>& folders);
    // A click or key would have checked a protected file.
    void CheckRefused(int row);

private:
    QVariant DisplayText(int row, int column) const;

    RegionalFormat format_;
    QIcon lockIcon_;  // beside a protected file's name
    ScanResult result_;
    int shown_ = 0;  // the first files, the ones the view knows of
    bool frozen_ = false;
    std::unordered_map<std::size_t, std::string> keptReasons_;  // by file
    mutable ResultCounts counts_;
    mutable bool counted_ = true;
};

}  // namespace vz
