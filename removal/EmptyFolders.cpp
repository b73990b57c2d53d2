/*
 * Removes the folders a clean-up emptied, climbing from each removed file's folder towards the one
 * the copies share. SharedFolder works out that bound from the paths; NoteFolderTimes has to run
 * before the files go and PruneEmptyFolders after. The two work on one FolderPruning, which
 * carries the guarded folders, the journal, the noted times and, in a dry run, the paths to be
 * taken as gone.
 */
#include "removal/EmptyFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>

#include "platform/DirListing.h"
#include "platform/FolderHandle.h"
#include "removal/CleanupJournal.h"

namespace vz {

namespace {

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // "/a/b" gives "/a", and "/a" gives "/", which is its own parent: a climb has to stop there by
    // itself.
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool StrictlyUnder(const std::string& path, const std::string& folder) {
    // The closing slash keeps "/a/bc" from passing as under "/a/b", and a folder from passing as
    // under itself.
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// True when the folder holds no entry, or in a dry run none but those that would have gone.
bool HoldsNothing(const FolderHandle& folder, const std::string& path,
                  const FolderPruning& pruning) {
    // Opening "." gives a descriptor of its own, which closedir can close while the handle stays
    // open. A folder that cannot be read counts as not empty and so stays.
    const int fd = ::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // A dry run deletes nothing, so names still on the disk are matched by full path against
        // those noted as gone.
        if (pruning.dryRun && pruning.gone.count(path + "/" + name) > 0) continue;
        empty = false;
        break;
    }
    ::closedir(dir);
    return empty;
}

// Compares identities, not spellings, for the folder itself and for those its path runs through,
// so protection reaches everything below a protected folder.
bool Protected(const ParentFolder& parent, const struct stat& self, const FolderPruning& pruning) {
    const auto& guarded = pruning.protectedFolders;
    if (std::find(guarded.begin(), guarded.end(), IdentityOf(self)) != guarded.end()) return true;
    return std::any_of(parent.through.begin(), parent.through.end(), [&](const FolderIdentity& f) {
        return std::find(guarded.begin(), guarded.end(), f) != guarded.end();
    });
}

// Looks at the folder alone: those above a listed one are in the list already, and an empty folder
// below a listed one may go.
bool Listed(const struct stat& self, const FolderPruning& pruning) {
    const auto& listed = pruning.listedFolders;
    return std::find(listed.begin(), listed.end(), IdentityOf(self)) != listed.end();
}

// True when `path` went (or would go).
bool PruneOne(const std::string& path, FolderPruning& pruning) {
    const ParentFolder parent = OpenParentFolder(path);
    if (parent.error != 0) return false;
    struct stat st;
    FolderHandle self;
    if (parent.folder.Stat(parent.name, st) != 0 || !S_ISDIR(st.st_mode) ||
        Protected(parent, st, pruning) || Listed(st, pruning) ||
        parent.folder.OpenFolder(parent.name, self) != 0 || !HoldsNothing(self, path, pruning))
        return false;
    if (pruning.dryRun) {
        pruning.gone.insert(path);
        return true;
    }
    JournalFolderEntry entry{path,      st.st_mode & 07777, st.st_uid,
                             st.st_gid, st.st_atim,         st.st_mtim};
    // Removing the files has already changed the times just read, so the noted ones take their
    // place when there are any.
    if (const auto before = pruning.timesBefore.find(path); before != pruning.timesBefore.end())
        std::tie(entry.accessed, entry.modified) = before->second;
    // Without its row on the disk the folder stays, since nothing would tell how to make it again.
    if (pruning.journal != nullptr && !pruning.journal->EmptiedFolder(entry)) return false;
    // The system refuses to remove a folder with entries, so a file created since the check above
    // keeps its folder.
    return ::unlinkat(parent.folder.Fd(), parent.name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

std::vector<FolderIdentity> ListedAndAbove(const std::vector<std::string>& listed) {
    std::vector<FolderIdentity> folders;
    for (const std::string& folder : listed) {
        const std::optional<std::string> real = RealFolderPath(folder);
        // A listed folder that does not resolve to a real path adds nothing.
        if (!real) continue;
        for (const FolderIdentity& on : FoldersThrough(*real)) folders.push_back(on);
    }
    return folders;
}

std::string SharedFolder(const std::vector<std::string>& paths) {
    if (paths.empty()) return "/";
    std::string shared = ParentOf(paths.front());
    // For /p/a/x and /p/b/y it starts at /p/a, finds the second path outside and climbs to /p. It
    // never goes deeper again, so one pass is enough.
    for (const std::string& path : paths)
        while (shared != "/" && !StrictlyUnder(path, shared)) shared = ParentOf(shared);
    return shared;
}

void NoteFolderTimes(const std::vector<std::string>& files, const std::string& shared,
                     FolderPruning& pruning) {
    for (const std::string& file : files) {
        for (std::string folder = ParentOf(file); StrictlyUnder(folder, shared);
             folder = ParentOf(folder)) {
            struct stat st;
            // The first times noted stand, as later ones may already show a removal. A folder
            // noted before ends the climb, because the walk that noted it went on upwards itself.
            if (pruning.timesBefore.count(folder) > 0 || ::lstat(folder.c_str(), &st) != 0) break;
            pruning.timesBefore.emplace(folder, std::make_pair(st.st_atim, st.st_mtim));
        }
    }
}

std::vector<std::string> PruneEmptyFolders(const std::vector<std::string>& removed,
                                           const std::string& shared, FolderPruning& pruning) {
    if (pruning.dryRun) pruning.gone.insert(removed.begin(), removed.end());
    // Deepest first, so a parent is looked at only after every child that could go went.
    std::vector<std::string> folders;
    for (const std::string& path : removed) folders.push_back(ParentOf(path));
    std::vector<std::string> pruned;
    while (!folders.empty()) {
        // The deepest path ends up last, where it is taken; ties go by name, which puts equal
        // paths side by side as std::unique needs.
        std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
            const auto depth = [](const std::string& p) {
                return std::count(p.begin(), p.end(), '/');
            };
            return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
        });
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        const std::string folder = folders.back();
        folders.pop_back();
        // A folder that stays keeps its parent from being empty, so the climb ends here for this
        // branch.
        if (!StrictlyUnder(folder, shared) || !PruneOne(folder, pruning)) continue;
        pruned.push_back(folder);
        // After /s/a/b goes, /s/a is queued; with /s shared, /s itself is queued next and turned
        // away by the bound.
        folders.push_back(ParentOf(folder));
    }
    return pruned;
}

}  // namespace vz
