/*
 * Serves a scan result to the table view as rows, of which only the first shown_ files are known
 * to the view. Files appended to the result become rows through Flush or FlushSome, and the
 * methods that reorder the list flush first, so that files not yet shown cannot mix with the shown
 * ones. Reasons for kept files are stored by file index and are therefore carried over whenever
 * rows move or leave. The counts are a cache that changes drop or adjust and Counts fills again on
 * demand.
 */
#include "ui/FilesModel.h"

#include <algorithm>

#include "platform/FreeMemory.h"
#include "results/CopyOrder.h"
#include "results/Protection.h"
#include "results/ReferenceGroups.h"
#include "results/ResultTexts.h"

namespace vz {

FilesModel::FilesModel(const RegionalFormat& format, QObject* parent)
    : QAbstractTableModel(parent), format_(format), lockIcon_(QStringLiteral(":/icons/lock.svg")) {}

void FilesModel::Flush() {
    // The counts are dropped even when no row is added.
    counted_ = false;
    if (Count() == AppendedCount()) return;
    // With 100 rows shown and 250 files appended, rows 100 to 249 are announced. The row count
    // must change between the begin and end calls, as Qt's models require.
    beginInsertRows({}, Count(), AppendedCount() - 1);
    shown_ = AppendedCount();
    endInsertRows();
}

bool FilesModel::FlushSome(int rows) {
    counted_ = false;
    // With 100 of 250 files shown and `rows` 100, last is 199 and the result is false; the next
    // call stops at 249 and returns true. With nothing left to add, last is Count() - 1 and no
    // insertion is announced.
    const int last = std::min(AppendedCount(), Count() + rows) - 1;
    if (last >= Count()) {
        beginInsertRows({}, Count(), last);
        shown_ = last + 1;
        endInsertRows();
    }
    return Count() == AppendedCount();
}

const ResultCounts& FilesModel::Counts() const {
    if (!counted_) counts_ = CountResult(result_);
    counted_ = true;
    return counts_;
}

bool FilesModel::SetChecked(int i, bool checked) {
    const std::size_t file = static_cast<std::size_t>(i);
    if (result_.files.at(file).checked == checked) return true;
    const ResultGroup& group = result_.GroupOf(file);
    // The group's share is taken out before the mark changes and added back afterwards, so one
    // click does not recount the whole list. Without valid counts both steps are skipped and the
    // next Counts() starts afresh.
    if (counted_) CountGroup(result_, group, counts_, -1);  // the rest of the counts stand
    const bool marked = MarkFile(result_, file, checked);
    if (counted_) CountGroup(result_, group, counts_, +1);
    const QModelIndex cell = index(i, FileNameColumn);
    // The cell is announced after a refusal as well, so the view reads the real mark again.
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    return marked;
}

void FilesModel::Mark(const std::function<void(ScanResult&)>& marks) {
    // The marks may touch files that are not rows yet; the view hears only about the rows it
    // knows.
    marks(result_);
    counted_ = false;
    if (Count() > 0)
        emit dataChanged(index(0, FileNameColumn), index(Count() - 1, FileNameColumn),
                         {Qt::CheckStateRole});
}

void FilesModel::OrderGroups(GroupOrderKey key, bool descending) {
    Flush();
    beginResetModel();
    const std::vector<std::uint32_t> movedTo = vz::OrderGroups(result_, key, descending);
    std::unordered_map<std::size_t, std::string> reasons;
    // movedTo is indexed by the old place and gives the new one: if movedTo[3] is 7, the reason of
    // file 3 is stored under 7.
    for (auto& [file, reason] : keptReasons_) reasons.emplace(movedTo[file], std::move(reason));
    keptReasons_.swap(reasons);
    endResetModel();
}

// The rows must be ascending, since the binary searches below depend on it.
void FilesModel::RemoveRows(const std::vector<int>& ascendingRows) {
    if (ascendingRows.empty()) return;
    std::vector<bool> folderLeaving(result_.folders.size(), false);
    std::vector<std::string> leaving;
    for (const int row : ascendingRows) {
        const std::uint32_t folder = File(row).folder;
        if (folderLeaving[folder]) continue;
        folderLeaving[folder] = true;
        leaving.push_back(result_.folders[folder]);
    }
    // The signal goes out while the result is still whole, before any index shifts.
    emit RowsLeaving(leaving);
    beginResetModel();
    std::vector<std::size_t> files(ascendingRows.begin(), ascendingRows.end());
    std::unordered_map<std::size_t, std::string> reasons;
    for (auto& [file, reason] : keptReasons_) {
        // Each reason moves down by the number of removed files before it. With rows 2 and 5
        // removed, the reason of file 7 moves to 5, that of file 3 moves to 2, and that of file 5
        // goes with its row.
        const auto before = std::lower_bound(files.begin(), files.end(), file);
        if (before == files.end() || *before != file)
            reasons.emplace(file - static_cast<std::size_t>(before - files.begin()),
                            std::move(reason));
    }
    keptReasons_.swap(reasons);
    // Only removed files that were shown reduce the row count: with 10 shown and rows 2, 5 and 12
    // removed, 8 remain shown.
    const auto hidden = std::lower_bound(ascendingRows.begin(), ascendingRows.end(), shown_);
    shown_ -= static_cast<int>(hidden - ascendingRows.begin());
    result_.RemoveFiles(files);
    counted_ = false;
    endResetModel();
    // The names of the rows removed were freed among those still in use.
    GiveBackFreeMemory();
}

void FilesModel::DropProtectedGroups() {
    Flush();
    const std::vector<std::size_t> files = FilesOfProtectedGroups(result_);
    if (files.empty()) return;
    RemoveRows(std::vector<int>(files.begin(), files.end()));
    // Groups that were apart may now be neighbours with the same shade. The reset inside
    // RemoveRows is already over, so the new shades need an announcement of their own.
    result_.AlternateShades();
    if (Count() > 0) emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1));
}

void FilesModel::KeepOnlyProtectedGroups() {
    Flush();
    // The counterpart of DropProtectedGroups: here the files of groups without a protected copy
    // are the ones to leave. With none of them the list and its shades stay untouched.
    const std::vector<std::size_t> files = FilesOfUnreferencedGroups(result_);
    if (files.empty()) return;
    RemoveRows(std::vector<int>(files.begin(), files.end()));
    result_.AlternateShades();
    if (Count() > 0) emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1));
}

void FilesModel::OrderCopies(const KeepPriorities& priorities,
                             const std::vector<std::string>& folders) {
    Flush();
    beginResetModel();
    const std::vector<std::uint32_t> movedTo = vz::OrderCopies(result_, priorities, folders);
    std::unordered_map<std::size_t, std::string> reasons;
    for (auto& [file, reason] : keptReasons_) reasons.emplace(movedTo[file], std::move(reason));
    keptReasons_.swap(reasons);
    counted_ = false;
    endResetModel();
}

void FilesModel::ShowCopiesReordered() {
    Flush();
    counted_ = false;
    // The copies already stand in their new order in the result and the number of rows is the
    // same, so new contents are announced without a reset.
    if (Count() > 0) emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1));
}

void FilesModel::Clear() {
    beginResetModel();
    result_.Clear();
    keptReasons_ = {};
    shown_ = 0;
    counted_ = false;
    endResetModel();
    GiveBackFreeMemory();
}

void FilesModel::PutRowsBack(const std::vector<LeavingGroup>& groups,
                             const std::set<std::string>& back) {
    Flush();
    std::unordered_map<std::string, std::string> reasons;  // by path: the rows move
    // The call that puts the rows back returns no table of moved places, so the reasons are keyed
    // by path meanwhile and matched again below.
    for (auto& [file, reason] : keptReasons_)
        reasons.emplace(Path(static_cast<int>(file)), std::move(reason));
    beginResetModel();
    vz::PutRowsBack(result_, groups, back);
    result_.AlternateShades();
    shown_ = static_cast<int>(result_.files.size());
    keptReasons_.clear();
    // The walk ends as soon as the last reason has found its file; a reason whose path is no
    // longer listed is dropped.
    for (std::size_t i = 0; i < result_.files.size() && !reasons.empty(); ++i) {
        const auto reason = reasons.find(result_.Path(i));
        if (reason == reasons.end()) continue;
        keptReasons_.emplace(i, std::move(reason->second));
        reasons.erase(reason);
    }
    counted_ = false;
    endResetModel();
}

int FilesModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : Count();
}

int FilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FilesModel::data(const QModelIndex& index, int role) const {
    // Files appended but not yet flushed give no data, although they are in the result.
    if (!index.isValid() || index.row() >= Count()) return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return DisplayText(index.row(), index.column());
        case Qt::CheckStateRole:
            if (index.column() != FileNameColumn) return {};
            return result_.files[row].checked ? Qt::Checked : Qt::Unchecked;
        case ImageIndexRole:
            return result_.GroupOf(row).shade;
        case Qt::DecorationRole:
            if (index.column() != FileNameColumn || !result_.Protected(row)) return {};
            return lockIcon_;
        case Qt::ToolTipRole: {
            // A reason for keeping the file goes before the general note on protected folders.
            const auto reason = keptReasons_.find(row);
            if (reason != keptReasons_.end())
                return QStringLiteral("Kept: %1").arg(QString::fromUtf8(reason->second));
            if (result_.Protected(row))
                return QStringLiteral("In a protected folder: never checked or removed");
            return {};
        }
        default:
            return {};
    }
}

void FilesModel::SetKeptReason(int i, const std::string& reason) {
    keptReasons_[static_cast<std::size_t>(i)] = reason;
    emit dataChanged(index(i, 0), index(i, ColumnCount - 1), {Qt::ToolTipRole});
}

void FilesModel::SetKeptReasons(const std::vector<std::pair<int, std::string>>& reasons) {
    if (reasons.empty()) return;
    // These starting values let the first row set both ends. Rows 4, 9 and 6 give one announcement
    // for 4 to 9, rows between them included.
    int first = Count(), last = -1;
    for (const auto& [row, reason] : reasons) {
        keptReasons_[static_cast<std::size_t>(row)] = reason;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1), {Qt::ToolTipRole});
}

QVariant FilesModel::DisplayText(int row, int column) const {
    const ResultFile& file = File(row);
    switch (column) {
        case FileNameColumn:
            return QString::fromUtf8(file.name);
        case FileSizeColumn:
            return QString::fromUtf8(FormatFileSize(file.stamp.size, format_));
        case FileDateColumn:
            return QString::fromUtf8(FormatFileDate(file.date, format_));
        case FolderNameColumn:
            return QString::fromUtf8(result_.FolderOf(static_cast<std::size_t>(row)));
        default:
            return {};
    }
}

bool FilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // While the model is frozen a click changes nothing and sends no CheckRefused; that signal is
    // for protected files only.
    if (!index.isValid() || index.column() != FileNameColumn || role != Qt::CheckStateRole ||
        frozen_)
        return false;
    if (SetChecked(index.row(), value.toInt() == Qt::Checked)) return true;
    emit CheckRefused(index.row());
    return false;
}

QVariant FilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case FileNameColumn:
            return QStringLiteral("File Name");
        case FileSizeColumn:
            return QStringLiteral("File Size");
        case FileDateColumn:
            return QStringLiteral("File Date");
        case FolderNameColumn:
            return QStringLiteral("Folder Name");
        default:
            return {};
    }
}

Qt::ItemFlags FilesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Protected rows stay checkable here, so that a click on one reaches setData and can be
    // refused with a signal.
    if (index.column() == FileNameColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

}  // namespace vz
