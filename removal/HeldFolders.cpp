/*
 * Opens the folder holding a path, and keeps recently used folders open so that the next file in
 * one need not walk the path again. OpenParent looks the folder up by its spelling; a hit returns
 * a duplicate of the held handle, a miss opens it and stores a duplicate. At capacity,
 * DropLeastUsed first closes the entry with the lowest clock_ mark.
 */
#include "removal/HeldFolders.h"

#include <cerrno>

namespace vz {

namespace {

ParentFolder CopyOf(const std::string& name, const FolderHandle& folder,
                    const std::vector<FolderIdentity>& through) {
    ParentFolder parent;
    parent.name = name;
    parent.error = folder.Duplicate(parent.folder);
    if (parent.error == 0) parent.through = through;
    return parent;
}

}  // namespace

ParentFolder HeldFolders::OpenParent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? "" : path.substr(slash + 1);
    if (capacity_ == 0 || name.empty() || name == "." || name == "..")
        return OpenParentFolder(path);
    const std::string folder = path.substr(0, slash);
    std::lock_guard<std::mutex> lock(*mutex_);
    auto found = held_.find(folder);
    if (found == held_.end()) {
        ParentFolder parent = OpenParentFolder(path);
        // Failures are not held, so a later call tries the folder afresh.
        if (parent.error != 0 || parent.name != name) return parent;
        if (held_.size() >= capacity_) DropLeastUsed();
        Held held;
        // Failing to duplicate costs only the reuse; the caller still gets its open folder.
        if (parent.folder.Duplicate(held.folder) != 0) return parent;
        held.through = parent.through;
        held.used = ++clock_;
        held_.emplace(folder, std::move(held));
        return parent;
    }
    found->second.used = ++clock_;
    return CopyOf(name, found->second.folder, found->second.through);
}

void HeldFolders::DropLeastUsed() {
    auto oldest = held_.begin();
    for (auto it = held_.begin(); it != held_.end(); ++it)
        if (it->second.used < oldest->second.used) oldest = it;
    if (oldest != held_.end()) held_.erase(oldest);
}

}  // namespace vz
