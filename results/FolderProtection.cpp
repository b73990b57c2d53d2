/*
 * Decides whether a folder path passes through a protected folder by comparing folder identities,
 * not spellings. Covers walks the path down from "/", keeps one answer per prefix in seen_, and
 * stops at the first protected folder. When a prefix is too long to identify in one call, the
 * whole path goes to CoversLongPath instead. Until Protect has set some folders, Covers answers
 * false without looking at the disk.
 */
#include "results/FolderProtection.h"

#include <algorithm>
#include <cerrno>

#include "platform/FolderHandle.h"

namespace vz {

namespace {

// The step of `path` after `at`, "" and "." being none; "" at its end.
std::string_view NextStep(std::string_view path, std::size_t& at) {
    while (at < path.size()) {
        const std::size_t start = path.find_first_not_of('/', at);
        if (start == std::string_view::npos) break;
        at = std::min(path.find('/', start), path.size());
        const std::string_view step = path.substr(start, at - start);
        if (step != ".") return step;
    }
    at = path.size();
    return {};
}

}  // namespace

void FolderProtection::Protect(std::vector<FolderIdentity> folders) {
    folders_ = std::move(folders);
    // The kept answers were worked out against the previous folders and could be wrong for the new
    // ones.
    seen_.clear();
}

bool FolderProtection::IsProtected(const FolderIdentity& folder) const {
    return std::find(folders_.begin(), folders_.end(), folder) != folders_.end();
}

bool FolderProtection::Covers(std::string_view folderPath) {
    if (folders_.empty() || folderPath.empty() || folderPath[0] != '/') return false;
    std::string way = "/";
    for (std::size_t at = 0;;) {
        const auto [seen, added] = seen_.try_emplace(way, false);
        if (added) {
            FolderIdentity folder;
            const int error = IdentifyFolder(way, folder);
            // Too long for one call: the folders are opened one inside the other instead.
            if (error == ENAMETOOLONG) {
                // The entry went in as false before the lookup. Left there, it would pass for a
                // real answer the next time a path came through this prefix.
                seen_.erase(seen);
                return CoversLongPath(folderPath);
            }
            seen->second = error == 0 && IsProtected(folder);
        }
        if (seen->second) return true;
        const std::string_view step = NextStep(folderPath, at);
        if (step.empty()) return false;
        if (way.size() > 1) way += '/';
        way += step;
    }
}

bool FolderProtection::CoversLongPath(std::string_view folderPath) const {
    const std::vector<FolderIdentity> through = FoldersThrough(std::string(folderPath));
    return std::any_of(through.begin(), through.end(),
                       [&](const FolderIdentity& folder) { return IsProtected(folder); });
}

std::vector<FolderIdentity> IdentitiesOf(const std::vector<std::string>& paths) {
    std::vector<FolderIdentity> folders;
    for (const std::string& path : paths)
        if (FolderIdentity folder; IdentifyFolder(path, folder) == 0) folders.push_back(folder);
    return folders;
}

}  // namespace vz
