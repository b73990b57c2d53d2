/*
 * Applies the protected folders of a result to its groups and marks. Groups with nothing removable
 * are found by FilesOfProtectedGroups and taken out by DropProtectedGroups, while the marking
 * functions leave it to Checkable which files may be checked.
 */
#include "results/Protection.h"

namespace vz {

namespace {

bool AnyCopyProtected(const ScanResult& result, const ResultGroup& group) {
    for (std::uint32_t i = group.begin; i < group.end; ++i)
        if (result.Protected(i)) return true;
    return false;
}

}  // namespace

// Also true for a group without files.
bool EveryCopyProtected(const ScanResult& result, const ResultGroup& group) {
    for (std::uint32_t i = group.begin; i < group.end; ++i)
        if (!result.Protected(i)) return false;
    return true;
}

std::vector<std::size_t> FilesOfProtectedGroups(const ScanResult& result) {
    std::vector<std::size_t> files;
    // With no protected folders there is nothing to find, so the groups are not walked.
    if (result.ProtectedFolders().empty()) return files;
    for (const ResultGroup& group : result.groups) {
        if (!EveryCopyProtected(result, group)) continue;
        for (std::uint32_t i = group.begin; i < group.end; ++i) files.push_back(i);
    }
    return files;
}

void DropProtectedGroups(ScanResult& result) {
    const std::vector<std::size_t> files = FilesOfProtectedGroups(result);
    if (files.empty()) return;
    result.RemoveFiles(files);
    result.AlternateShades();  // as if the dropped groups had never been found
}

// Overwrites earlier marks in these groups; groups without a protected copy keep theirs.
void CheckBesideProtectedCopies(ScanResult& result) {
    if (result.ProtectedFolders().empty()) return;
    for (const ResultGroup& group : result.groups) {
        if (!AnyCopyProtected(result, group)) continue;
        for (std::uint32_t i = group.begin; i < group.end; ++i)
            result.files[i].checked = result.Checkable(i);
    }
}

// Unchecking is accepted for any file.
bool MarkFile(ScanResult& result, std::size_t file, bool checked) {
    if (checked && !result.Checkable(file)) return false;
    result.files[file].checked = checked;
    return true;
}

}  // namespace vz
