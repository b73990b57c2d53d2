/*
 * Builds and edits the groups, files and folders of a result, which refer to each other by index.
 * StartGroup comes before the AddFile calls that fill it, as a file joins the last group.
 * FolderIndex keeps each folder path once, with a protection flag at the same index, so telling
 * whether a file is protected needs no look at its path.
 */
#include "results/ScanResult.h"

#include <algorithm>

namespace vz {

void ScanResult::StartGroup(std::uint32_t checksum) {
    ResultGroup group;
    group.checksum = checksum;
    group.begin = group.end = static_cast<std::uint32_t>(files.size());
    // 1 - shade turns 0 into 1 and 1 into 0; the first group gets 0.
    group.shade = groups.empty() ? 0 : 1 - groups.back().shade;
    groups.push_back(group);
}

void ScanResult::AddFile(std::string_view folder, ResultFile file) {
    file.folder = FolderIndex(folder);
    file.group = static_cast<std::uint32_t>(groups.size() - 1);
    if (folderProtected_[file.folder]) file.checked = false;
    files.push_back(std::move(file));
    groups.back().end = static_cast<std::uint32_t>(files.size());
}

std::uint32_t ScanResult::FolderIndex(std::string_view folder) {
    const auto [at, added] =
        folderAt_.try_emplace(std::string(folder), static_cast<std::uint32_t>(folders.size()));
    if (added) {
        folders.emplace_back(folder);
        folderProtected_.push_back(protection_.Covers(folder));
    }
    return at->second;
}

void ScanResult::Protect(const std::vector<std::string>& protectedFolders) {
    Protect(IdentitiesOf(protectedFolders));
}

void ScanResult::Protect(std::vector<FolderIdentity> protectedFolders) {
    protection_.Protect(std::move(protectedFolders));
    for (std::size_t k = 0; k < folders.size(); ++k)
        folderProtected_[k] = protection_.Covers(folders[k]);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (Protected(i)) files[i].checked = false;
}

std::string ScanResult::Path(std::size_t file) const {
    return FolderOf(file) + files[file].name;
}

// `ascending` must be strictly ascending: one iterator walks it beside the files, so a repeated or
// smaller index would never match and would hold up those after it. Removing file 1 from groups
// [0,2) and [2,4) leaves [0,1) and [1,3).
void ScanResult::RemoveFiles(const std::vector<std::size_t>& ascending) {
    if (ascending.empty()) return;
    std::vector<ResultFile> kept;
    kept.reserve(files.size() - ascending.size());
    std::vector<ResultGroup> keptGroups;
    auto next = ascending.begin();
    for (const ResultGroup& group : groups) {
        ResultGroup left = group;
        left.begin = static_cast<std::uint32_t>(kept.size());
        for (std::uint32_t i = group.begin; i < group.end; ++i) {
            if (next != ascending.end() && *next == i) {
                ++next;
                continue;
            }
            kept.push_back(std::move(files[i]));
            // keptGroups does not hold this group yet, so its size is the place the group will
            // take.
            kept.back().group = static_cast<std::uint32_t>(keptGroups.size());
        }
        left.end = static_cast<std::uint32_t>(kept.size());
        if (left.Size() > 0) keptGroups.push_back(left);
    }
    files.swap(kept);
    groups.swap(keptGroups);
}

void ScanResult::AlternateShades() {
    for (std::size_t g = 0; g < groups.size(); ++g)
        groups[g].shade = static_cast<std::uint8_t>(g % 2);
}

void ScanResult::Clear() {
    *this = ScanResult();  // a moved-into vector frees what it held
}

}  // namespace vz
