#include "ui/FilesModel.h"

#include <algorithm>

namespace vz {

FilesModel::FilesModel(QObject* parent) : QAbstractTableModel(parent) {}

void FilesModel::Append(ResultRow row) {
    if (rows_.empty() || rows_.back().GroupKey != row.GroupKey) ++groups_;
    CountMark(row, +1);
    rows_.push_back(std::move(row));
}

void FilesModel::CountMark(const ResultRow& row, int sign) {
    if (!row.Checked) return;
    checkedCount_ += sign;
    checkedBytes_ += sign * row.Stamp.size;
}

void FilesModel::RecountTotals() {
    groups_ = checkedCount_ = 0;
    checkedBytes_ = 0;
    const ResultRow* previous = nullptr;
    for (const ResultRow& row : rows_) {
        if (!previous || previous->GroupKey != row.GroupKey) ++groups_;
        CountMark(row, +1);
        previous = &row;
    }
}

void FilesModel::Flush() {
    if (Count() == AppendedCount()) return;
    beginInsertRows({}, Count(), AppendedCount() - 1);
    shown_ = AppendedCount();
    endInsertRows();
}

void FilesModel::SetChecked(int i, bool checked) {
    if (rows_.at(i).Checked == checked) return;
    CountMark(rows_[i], -1);
    rows_[i].Checked = checked;
    CountMark(rows_[i], +1);
    const QModelIndex cell = index(i, FileNameColumn);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void FilesModel::SetMarks(const std::vector<bool>& checked) {
    const std::size_t count = std::min(checked.size(), rows_.size());
    if (count == 0) return;
    for (std::size_t i = 0; i < count; ++i) {
        CountMark(rows_[i], -1);
        rows_[i].Checked = checked[i];
        CountMark(rows_[i], +1);
    }
    const int lastShown = std::min(static_cast<int>(count), Count()) - 1;
    if (lastShown >= 0)
        emit dataChanged(index(0, FileNameColumn), index(lastShown, FileNameColumn),
                         {Qt::CheckStateRole});
}

void FilesModel::RemoveRows(const std::vector<int>& ascendingRows) {
    if (ascendingRows.empty()) return;
    beginResetModel();
    auto next = ascendingRows.begin();
    std::size_t kept = 0;
    int shownLeft = shown_;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (next != ascendingRows.end() && *next == static_cast<int>(i)) {
            ++next;
            if (static_cast<int>(i) < shown_) --shownLeft;
            continue;
        }
        if (kept != i) rows_[kept] = std::move(rows_[i]);
        ++kept;
    }
    rows_.resize(kept);
    shown_ = shownLeft;
    RecountTotals();
    endResetModel();
}

void FilesModel::Clear() {
    beginResetModel();
    rows_.clear();
    shown_ = 0;
    RecountTotals();
    endResetModel();
}

int FilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int FilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) return {};
    const ResultRow& row = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            return DisplayText(row, index.column());
        case Qt::CheckStateRole:
            if (index.column() != FileNameColumn) return {};
            return row.Checked ? Qt::Checked : Qt::Unchecked;
        case ImageIndexRole:
            return row.ImageIndex;
        case Qt::ToolTipRole:
            if (row.KeptReason.empty()) return {};
            return QStringLiteral("Kept: %1").arg(QString::fromUtf8(row.KeptReason));
        default:
            return {};
    }
}

void FilesModel::SetKeptReason(int i, const std::string& reason) {
    rows_.at(static_cast<std::size_t>(i)).KeptReason = reason;
    emit dataChanged(index(i, 0), index(i, ColumnCount - 1), {Qt::ToolTipRole});
}

QVariant FilesModel::DisplayText(const ResultRow& row, int column) const {
    switch (column) {
        case FileNameColumn:
            return QString::fromUtf8(row.FileName);
        case FileSizeColumn:
            return QString::fromUtf8(row.SizeText);
        case FileDateColumn:
            return QString::fromUtf8(row.DateText);
        case FolderNameColumn:
            return QString::fromUtf8(row.FolderName);
        default:
            return {};
    }
}

bool FilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != FileNameColumn || role != Qt::CheckStateRole)
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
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
    if (index.column() == FileNameColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

}  // namespace vz
