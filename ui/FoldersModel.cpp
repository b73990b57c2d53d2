/*
 * Flattens groups of folders into table rows and answers the view's questions about them.
 * SetGroups builds rows_, a list of group and member positions, and lookups by row go through
 * Place, so rows_ must be rebuilt whenever groups_ changes shape. A tick is written straight into
 * its member, where Checked adds it up and the Frees column reads it. Reasons for folders left
 * behind sit apart, keyed by path, and last until the next SetGroups.
 */
#include "ui/FoldersModel.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "results/ResultTexts.h"

namespace vz {

// Only a reference to the format is kept, so the caller's object must outlive the model.
FoldersModel::FoldersModel(const RegionalFormat& format, QObject* parent)
    : QAbstractTableModel(parent), format_(format) {}

void FoldersModel::SetGroups(std::vector<FolderGroup> groups) {
    // Both groups_ and rows_ change inside the reset, so no view asks for a row while the two
    // disagree.
    beginResetModel();
    groups_ = std::move(groups);
    rows_.clear();
    // DropGroupsHolding ends here too, so a reason set before a drop is lost even for a group that
    // stays.
    keptReasons_.clear();
    // Groups of two and three members give the rows (0,0), (0,1), (1,0), (1,1), (1,2).
    for (std::size_t g = 0; g < groups_.size(); ++g)
        for (std::size_t m = 0; m < groups_[g].members.size(); ++m) rows_.emplace_back(g, m);
    endResetModel();
}

// Each path's folders are looked up, so the cost follows the paths' length, not the groups.
void FoldersModel::DropGroupsHolding(const std::vector<std::string>& paths) {
    std::unordered_map<std::string, std::size_t> groupOf;
    for (std::size_t g = 0; g < groups_.size(); ++g)
        for (const FolderMember& member : groups_[g].members) groupOf.emplace(member.path, g);
    std::vector<bool> drop(groups_.size(), false);
    bool any = false;
    // For "a/b/c.txt" this looks up "a/" and "a/b/", but not the file itself. The slash stays in
    // the key, so a member's path matches only if it ends in one. The walk goes on after a hit,
    // because an outer and an inner folder may belong to different groups.
    for (const std::string& path : paths)
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const auto found = groupOf.find(path.substr(0, slash + 1));
            if (found == groupOf.end()) continue;
            drop[found->second] = true;
            any = true;
        }
    // Without a hit there is no reset, so the view's selection and the kept reasons survive.
    if (!any) return;
    std::vector<FolderGroup> kept;
    for (std::size_t g = 0; g < groups_.size(); ++g)
        if (!drop[g]) kept.push_back(std::move(groups_[g]));
    SetGroups(std::move(kept));
}

// A row out of range throws, and so does -1, which turns into a huge index.
std::pair<std::size_t, std::size_t> FoldersModel::Place(int row) const {
    return rows_.at(static_cast<std::size_t>(row));
}

// The reference points into groups_ and is good only until the next SetGroups.
const FolderMember& FoldersModel::Member(int row) const {
    const auto [group, member] = Place(row);
    return groups_[group].members[member];
}

int FoldersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FoldersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

FoldersModel::CheckedCounts FoldersModel::Checked() const {
    CheckedCounts counts;
    // Counting starts at 1 because the first member is the kept folder, which is not up for
    // removal.
    for (const FolderGroup& group : groups_)
        for (std::size_t m = 1; m < group.members.size(); ++m) {
            if (!group.members[m].checked) continue;
            ++counts.folders;
            counts.files += group.members[m].files;
            counts.bytes += group.members[m].bytes;
        }
    return counts;
}

// A second reason for the same path replaces the first. Only the Note cell is announced, as no
// other column shows the reason.
void FoldersModel::SetKeptReason(const std::string& path, const std::string& reason) {
    keptReasons_[path] = reason;
    for (int row = 0; row < rowCount(); ++row)
        if (Member(row).path == path)
            emit dataChanged(index(row, NoteColumn), index(row, NoteColumn));
}

Qt::ItemFlags FoldersModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.column() != FolderColumn) return flags;
    const FolderMember& member = Member(index.row());
    if (member.relation != FolderRelation::Kept && member.notOffered.empty())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool FoldersModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags decide here as well, so a kept or not offered folder cannot be ticked by code
    // calling setData either.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
    const auto [group, member] = Place(index.row());
    groups_[group].members[member].checked = value.toInt() == Qt::Checked;
    // The whole row is announced because the Frees column changes with the tick.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

QVariant FoldersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The shade follows the group's position, not the row's: groups 0 and 2 give 0, groups 1 and 3
    // give 1.
    if (role == ShadeRole) return static_cast<int>(Place(index.row()).first % 2);
    if (role == Qt::CheckStateRole && index.column() == FolderColumn) {
        const FolderMember& member = Member(index.row());
        // With no value for this role the view draws no box. A folder that is not offered still
        // gets one, which flags keeps from being toggled.
        if (member.relation == FolderRelation::Kept) return {};
        return member.checked ? Qt::Checked : Qt::Unchecked;
    }
    // The range test relies on the Files, Size and Frees columns standing side by side in the
    // enum.
    if (role == Qt::TextAlignmentRole && index.column() >= FilesColumn &&
        index.column() <= FreesColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    return Text(Member(index.row()), index.column());
}

// A folder that is a copy but not checked (it holds a protected file, or the kept folder)
// frees nothing.
QVariant FoldersModel::Text(const FolderMember& member, int column) const {
    switch (column) {
        case FolderColumn:
            return QString::fromUtf8(member.path);
        case RelationColumn:
            return QString::fromUtf8(RelationWord(member.relation));
        case FilesColumn:
            return QString::number(member.files);
        case SizeColumn:
            return QString::fromUtf8(
                FormatFileSize(static_cast<std::int64_t>(member.bytes), format_));
        case FreesColumn:
            if (member.relation == FolderRelation::Kept) return QString();
            return QString::fromUtf8(FormatFileSize(
                member.checked ? static_cast<std::int64_t>(member.bytes) : 0, format_));
        case NoteColumn:
            return Note(member);
        default:
            return {};
    }
}

// What stays and why, so an unchecked copy is not a riddle.
QString FoldersModel::Note(const FolderMember& member) const {
    // A reason left by a removal comes first, since it is newer than what the scan said of the
    // folder.
    if (const auto kept = keptReasons_.find(member.path); kept != keptReasons_.end())
        return QStringLiteral("Kept: ") + QString::fromUtf8(kept->second);
    if (member.relation == FolderRelation::Kept) return QStringLiteral("Stays");
    if (!member.notOffered.empty())
        return QStringLiteral("Not offered: ") + QString::fromUtf8(member.notOffered);
    return {};
}

QVariant FoldersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case FolderColumn:
            return QStringLiteral("Folder");
        case RelationColumn:
            return QStringLiteral("Relation");
        case FilesColumn:
            return QStringLiteral("Files");
        case SizeColumn:
            return QStringLiteral("Size");
        case FreesColumn:
            return QStringLiteral("Frees");
        case NoteColumn:
            return QStringLiteral("Note");
        default:
            return {};
    }
}

}  // namespace vz
