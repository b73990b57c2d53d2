#pragma once
// The list of FoldersListView: the folder groups of the last scan, one folder per row, the
// kept folder first in each group, the groups in alternating shades as the file list's.
#include <QAbstractTableModel>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "results/FolderGroups.h"

namespace vz {

class FoldersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FolderColumn, RelationColumn, FilesColumn, SizeColumn, FreesColumn, ColumnCount };
    // 1 on the rows of every other group, as the file list's shaded rows.
    static constexpr int ShadeRole = Qt::UserRole;

    explicit FoldersModel(const RegionalFormat& format, QObject* parent = nullptr);

    void SetGroups(std::vector<FolderGroup> groups);
    const std::vector<FolderGroup>& Groups() const { return groups_; }
    void Clear() { SetGroups({}); }
    // A group with a folder holding any of `paths` leaves: it is not what the scan saw.
    void DropGroupsHolding(const std::vector<std::string>& paths);
    // The group and the member a row shows.
    std::pair<std::size_t, std::size_t> Place(int row) const;
    const FolderMember& Member(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVariant Text(const FolderMember& member, int column) const;

    const RegionalFormat& format_;
    std::vector<FolderGroup> groups_;
    std::vector<std::pair<std::size_t, std::size_t>> rows_;  // group, member
};

}  // namespace vz
