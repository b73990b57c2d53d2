#pragma once
// The list of FoldersListView: the folder groups of the last scan, one folder per row, the
// kept folder first in each group, the groups in alternating shades as the file list's.
#include <QAbstractTableModel>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "results/FolderGroups.h"

namespace vz {

class FoldersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        FolderColumn,
        RelationColumn,
        FilesColumn,
        SizeColumn,
        FreesColumn,
        NoteColumn,
        ColumnCount
    };
    // 1 on the rows of every other group, as the file list's shaded rows.
    static constexpr int ShadeRole = Qt::UserRole;

    explicit FoldersModel(const RegionalFormat& format, QObject* parent = nullptr);

    void SetGroups(std::vector<FolderGroup> groups);
    const std::vector<FolderGroup>& Groups() const { return groups_; }
    void Clear() {
        SetGroups({});
        SetCensus({});
    }
    // The walk's census of the scan the groups come from.
    void SetCensus(FolderCensus census) { census_ = std::move(census); }
    const FolderCensus& Census() const { return census_; }

    // The checked folders and what they hold, as the removal's question tells them.
    struct CheckedCounts {
        int folders = 0;
        std::uint64_t files = 0, bytes = 0;
    };
    CheckedCounts Checked() const;
    // A folder a removal left, and why: its row says so until the groups change.
    void SetKeptReason(const std::string& path, const std::string& reason);
    // A group with a folder holding any of `paths` leaves: it is not what the scan saw.
    void DropGroupsHolding(const std::vector<std::string>& paths);
    // The group and the member a row shows.
    std::pair<std::size_t, std::size_t> Place(int row) const;
    const FolderMember& Member(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The folder column's check box, on a folder that may be checked.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVariant Text(const FolderMember& member, int column) const;
    QString Note(const FolderMember& member) const;

    const RegionalFormat& format_;
    std::vector<FolderGroup> groups_;
    std::vector<std::pair<std::size_t, std::size_t>> rows_;  // group, member
    FolderCensus census_;
    std::unordered_map<std::string, std::string> keptReasons_;  // by path
};

}  // namespace vz
