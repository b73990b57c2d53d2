/*
 * Takes a snapshot of the groups that are about to lose rows, and later merges the rows whose
 * files are back into the result. GroupsLeaving has to run while the acted files are still listed,
 * because it copies whole groups by index. PutRowsBack looks each file up on disk again, decides
 * for each group whether its rows join a listed group or form a new one, and then rebuilds the
 * result's files and groups from scratch.
 */
#include "results/ReturningRows.h"

#include <sys/stat.h>

#include <optional>
#include <unordered_map>
#include <utility>

namespace vz {

namespace {

// lstat does not follow a symbolic link, so a link now standing at the path counts as no file, as
// does a folder or a failed call.
std::optional<FileStamp> StampNow(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return StampOf(st);
}

using Rows = std::vector<std::pair<std::string, ResultFile>>;  // folder, file

// The acted rows put back, as their files are now; empty when none came back.
Rows RowsBack(const LeavingGroup& group, const std::set<std::string>& back) {
    Rows rows;
    for (const LeavingRow& row : group.rows) {
        if (!row.acted || back.count(row.folder + row.file.name) == 0) continue;
        const std::optional<FileStamp> stamp = StampNow(row.folder + row.file.name);
        if (!stamp) continue;
        ResultFile file = row.file;
        file.stamp = *stamp;
        file.checked = false;
        rows.emplace_back(row.folder, std::move(file));
    }
    return rows;
}

// The group's copies that stayed, in its order with the rows back, when none is listed.
Rows WithUntouchedCopies(const LeavingGroup& group, const Rows& back) {
    // `back` holds a subset of the group's acted rows in the same order, so one cursor is enough:
    // an acted row that does not match it did not come back and is skipped.
    Rows rows;
    auto next = back.begin();
    for (const LeavingRow& row : group.rows) {
        if (row.acted) {
            if (next != back.end() && next->first == row.folder &&
                next->second.name == row.file.name)
                rows.push_back(*next++);
            continue;
        }
        const std::optional<FileStamp> stamp = StampNow(row.folder + row.file.name);
        // A catalogue's copy is taken without comparing stamps, as its path names nothing on this
        // machine.
        if (row.file.catalogue || (stamp && *stamp == row.file.stamp))
            rows.emplace_back(row.folder, row.file);
    }
    return rows;
}

void Append(ScanResult& result, std::uint32_t checksum, Rows rows) {
    result.StartGroup(checksum);
    for (auto& [folder, file] : rows) result.AddFile(folder, std::move(file));
}

}  // namespace

std::vector<LeavingGroup> GroupsLeaving(const ScanResult& result,
                                        const std::vector<std::size_t>& acted) {
    std::vector<LeavingGroup> groups;
    std::uint32_t last = UINT32_MAX;
    for (const std::size_t i : acted) {
        const std::uint32_t g = result.files[i].group;
        // `acted` is ascending, so files of one group follow each other and their group is the
        // last one added. With a group beginning at 10, acted files 10 and 12 mark rows 0 and 2.
        if (g == last) {
            groups.back().rows[i - result.groups[g].begin].acted = true;
            continue;
        }
        last = g;
        LeavingGroup group{result.groups[g].checksum, {}};
        for (std::uint32_t k = result.groups[g].begin; k < result.groups[g].end; ++k)
            group.rows.push_back({result.FolderOf(k), result.files[k], k == i});
        groups.push_back(std::move(group));
    }
    return groups;
}

void PutRowsBack(ScanResult& result, const std::vector<LeavingGroup>& groups,
                 const std::set<std::string>& back) {
    std::unordered_map<std::string, std::uint32_t> groupOf;  // of each listed path
    for (std::size_t i = 0; i < result.files.size(); ++i)
        groupOf.emplace(result.Path(i), result.files[i].group);
    // Indexed by the group numbers before the rebuild, which is why every destination is settled
    // before the files are moved out.
    std::vector<Rows> joining(result.groups.size());
    std::vector<std::pair<std::uint32_t, Rows>> apart;
    for (const LeavingGroup& group : groups) {
        Rows rows = RowsBack(group, back);
        if (rows.empty()) continue;
        std::optional<std::uint32_t> listed;
        for (const LeavingRow& row : group.rows) {
            const auto at = groupOf.find(row.folder + row.file.name);
            // Only a copy that was not acted on can show that the group is still listed.
            if (!row.acted && at != groupOf.end()) listed = at->second;
        }
        if (listed) {
            for (auto& row : rows) joining[*listed].push_back(std::move(row));
        } else if (Rows whole = WithUntouchedCopies(group, rows); whole.size() >= 2) {
            apart.emplace_back(group.checksum, std::move(whole));
        }
    }
    // Built again through the result's own additions, which keep its folders and their
    // protection.
    std::vector<ResultFile> files = std::move(result.files);
    const std::vector<ResultGroup> was = std::move(result.groups);
    result.files.clear();
    result.groups.clear();
    for (std::size_t g = 0; g < was.size(); ++g) {
        Rows rows;
        // The old ranges still index the moved-out files, and the folder is copied by name because
        // AddFile takes a name, not an index.
        for (std::uint32_t i = was[g].begin; i < was[g].end; ++i)
            rows.emplace_back(result.folders[files[i].folder], std::move(files[i]));
        // Returning rows go after the copies already listed in their group.
        for (auto& row : joining[g]) rows.push_back(std::move(row));
        Append(result, was[g].checksum, std::move(rows));
    }
    for (auto& [checksum, rows] : apart) Append(result, checksum, std::move(rows));
}

}  // namespace vz
