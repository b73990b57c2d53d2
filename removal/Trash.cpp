#include "removal/Trash.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/FdIo.h"
#include "platform/UserPaths.h"
#include "removal/TrashInfo.h"

namespace vz {

namespace {

// Tagged names drawn at random clash about once in four thousand tries even with a million
// entries of one name: past this many clashes something else is wrong, so stop, not spin.
constexpr int MaxTaggedAttempts = 100;
constexpr mode_t PrivateFolderMode = 0700;

std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The device the home trash is on, or would be on once made.
bool HomeTrashDevice(dev_t& device) {
    for (std::string path = HomeTrashPath();; path = ParentPath(path)) {
        struct stat st;
        if (StatFollowingLinks(path, st) == 0) {
            device = st.st_dev;
            return true;
        }
        if (path == "/") return false;
    }
}

int OpenOrMakeFolder(const FolderHandle& parent, const std::string& name, FolderHandle& folder) {
    const int made = parent.MakeFolder(name, PrivateFolderMode);
    if (made != 0 && made != EEXIST) return made;
    return parent.OpenFolder(name, folder);
}

// On a mount shared by several users, a trash folder someone else made could hand them
// the files moved into it.
int OpenOwnFolder(const FolderHandle& parent, const std::string& name, uid_t uid,
                  FolderHandle& folder) {
    if (const int error = OpenOrMakeFolder(parent, name, folder)) return error;
    struct stat st;
    if (const int error = folder.StatSelf(st)) return error;
    return st.st_uid == uid ? 0 : EPERM;
}

int OpenSharedTrash(const FolderHandle& top, const std::string& user, uid_t uid,
                    FolderHandle& folder) {
    FolderHandle shared;
    if (const int error = top.OpenFolder(".Trash", shared)) return error;
    struct stat st;
    if (const int error = shared.StatSelf(st)) return error;
    if ((st.st_mode & S_ISVTX) == 0) return EPERM;
    return OpenOwnFolder(shared, user, uid, folder);
}

int OpenTrashParts(const FolderHandle& folder, TrashFolder& trash) {
    if (const int error = OpenOrMakeFolder(folder, "files", trash.files)) return error;
    return OpenOrMakeFolder(folder, "info", trash.info);
}

int OpenTopDirTrashFor(const FolderHandle& parent, const std::string& fullPath,
                       TrashFolder& trash) {
    FolderHandle top;
    std::string topPath;
    if (const int error = FindTopDir(parent, ParentPath(fullPath), top, topPath)) return error;
    return OpenTopDirTrash(top, topPath, UserId(), trash);
}

int OpenTrashFor(const FolderHandle& parent, const std::string& fullPath, dev_t device,
                 TrashFolder& trash) {
    dev_t homeDevice = 0;
    if (HomeTrashDevice(homeDevice) && homeDevice == device) return OpenHomeTrash(trash);
    return OpenTopDirTrashFor(parent, fullPath, trash);
}

int WriteWhole(int fd, const std::string& text) {
    errno = 0;
    if (WriteAll(fd, text)) return 0;
    return errno != 0 ? errno : EIO;
}

// Makes `entry` this move's own in info/: its .trashinfo is new. That files/ holds nothing by
// that name the move itself finds (MoveIn).
int ClaimEntry(const TrashFolder& trash, const std::string& entry, const std::string& text) {
    const std::string infoName = entry + ".trashinfo";
    UniqueFd file;
    if (const int error = trash.info.CreateNewFile(infoName, 0600, file)) return error;
    int error = WriteWhole(file.Get(), text);
    if (error == 0) error = file.Close();
    if (error != 0) trash.info.Unlink(infoName);
    return error;
}

// Never replaces an entry of files/: where the file system cannot rename without replacing,
// the name is looked up first, and the move may then take it only when it is free.
int MoveIn(const TrashFolder& trash, const FolderHandle& parent, const std::string& name,
           const std::string& entry) {
    const int moved = parent.RenameNoReplace(name, trash.files, entry);
    if (moved != EINVAL && moved != ENOSYS) return moved;
    struct stat st;
    const int lookup = trash.files.Stat(entry, st);
    if (lookup == 0) return EEXIST;
    if (lookup != ENOENT) return lookup;
    return parent.RenameTo(name, trash.files, entry);
}

// The file's own name first; when taken, a fresh tag each time, so that the cost of a name
// stays the same however many entries of that name the trash holds already.
std::string CandidateName(const std::string& name, int attempt) {
    return attempt == 0 ? TrashEntryName(name) : TaggedTrashEntryName(name, FreshNonce());
}

TrashResult Failed(TrashResult result, int error, const char* step) {
    result.error = error;
    result.failedStep = step;
    return result;
}

}  // namespace

std::string HomeTrashPath() {
    // A relative XDG_DATA_HOME is invalid and is ignored, as for any XDG variable.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return JoinPath(dataHome, "Trash");
    return JoinPath(HomeFolder(), ".local/share/Trash");
}

int OpenHomeTrash(TrashFolder& trash) {
    const std::string path = HomeTrashPath();
    MakeFolders(path, PrivateFolderMode);  // what fails shows when the trash is opened
    // The home trash is the user's own; a link on its way is the user's setup, so followed.
    FolderHandle folder;
    if (const int error = OpenFolderFollowingLinks(path, folder)) return error;
    trash.path = path;
    trash.topDir.clear();
    return OpenTrashParts(folder, trash);
}

int OpenTopDirTrash(const FolderHandle& top, const std::string& topPath, uid_t uid,
                    TrashFolder& trash) {
    const std::string user = std::to_string(uid);
    FolderHandle folder;
    if (OpenSharedTrash(top, user, uid, folder) == 0) {
        trash.path = JoinPath(topPath, ".Trash/" + user);
    } else {
        const std::string own = ".Trash-" + user;
        if (const int error = OpenOwnFolder(top, own, uid, folder)) return error;
        trash.path = JoinPath(topPath, own);
    }
    trash.topDir = topPath;
    return OpenTrashParts(folder, trash);
}

int FindTopDir(const FolderHandle& folder, const std::string& folderPath, FolderHandle& top,
               std::string& topPath) {
    FolderHandle current;
    if (const int error = folder.OpenFolder(".", current)) return error;
    MountIdentity here;
    if (const int error = MountOf(current, here)) return error;
    std::string path = folderPath;
    while (path != "/") {
        FolderHandle up;
        MountIdentity above;
        if (const int error = current.OpenFolder("..", up)) return error;
        if (const int error = MountOf(up, above)) return error;
        if (above != here) break;
        current = std::move(up);
        here = above;
        path = ParentPath(path);
    }
    top = std::move(current);
    topPath = path;
    return 0;
}

TrashResult MoveIntoTrashFolder(const TrashFolder& trash, const FolderHandle& parent,
                                const std::string& name, const std::string& fullPath,
                                std::time_t deletionTime) {
    TrashResult result;
    result.trashFolder = trash.path;
    const std::string text = TrashInfoText(PathForTrashInfo(trash.topDir, fullPath), deletionTime);
    for (int attempt = 0; attempt <= MaxTaggedAttempts; ++attempt) {
        const std::string entry = CandidateName(name, attempt);
        const int claimed = ClaimEntry(trash, entry, text);
        if (claimed == EEXIST) continue;
        if (claimed != 0) return Failed(result, claimed, "write the trash information");
        const int moved = MoveIn(trash, parent, name, entry);
        if (moved == 0) {
            result.entryName = entry;
            return result;
        }
        trash.info.Unlink(entry + ".trashinfo");
        if (moved != EEXIST) return Failed(result, moved, "move into the trash");
    }
    return Failed(result, EEXIST, "find a free name in the trash");
}

TrashResult MoveToTrash(const FolderHandle& parent, const std::string& name,
                        const std::string& fullPath, TrashFolder& trash) {
    struct stat st;
    if (const int error = parent.Stat(name, st)) return Failed({}, error, "look at the file");
    if (const int error = OpenTrashFor(parent, fullPath, st.st_dev, trash)) {
        return Failed({}, error, "open the trash");
    }
    TrashResult result = MoveIntoTrashFolder(trash, parent, name, fullPath, std::time(nullptr));
    // The home trash's file system seen through another mount (a bind mount): no rename
    // crosses mounts, so the trash at the top of the file's own mount takes it.
    if (result.error != EXDEV || !trash.topDir.empty()) return result;
    trash = TrashFolder();
    if (const int error = OpenTopDirTrashFor(parent, fullPath, trash)) {
        return Failed({}, error, "open the trash");
    }
    return MoveIntoTrashFolder(trash, parent, name, fullPath, std::time(nullptr));
}

namespace {

int CopyTrash(const TrashFolder& from, TrashFolder& to) {
    to.path = from.path;
    to.topDir = from.topDir;
    if (const int error = from.files.Duplicate(to.files)) return error;
    return from.info.Duplicate(to.info);
}

bool SameMount(const MountIdentity& a, const MountIdentity& b) {
    return !(a != b);
}

}  // namespace

bool OpenedTrashes::Find(const MountIdentity& mount, TrashFolder& trash) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [seen, opened] : opened_)
        if (SameMount(seen, mount)) return CopyTrash(opened, trash) == 0;
    return false;
}

void OpenedTrashes::Keep(const MountIdentity& mount, const TrashFolder& trash) {
    TrashFolder kept;
    if (CopyTrash(trash, kept) != 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& opened : opened_)
        if (SameMount(opened.first, mount)) return;
    opened_.emplace_back(mount, std::move(kept));
}

TrashResult OpenedTrashes::Move(const FolderHandle& parent, const std::string& name,
                                const std::string& fullPath, TrashFolder& trash) {
    MountIdentity mount;
    if (MountOf(parent, mount) != 0) return MoveToTrash(parent, name, fullPath, trash);
    if (Find(mount, trash)) {
        TrashResult result = MoveIntoTrashFolder(trash, parent, name, fullPath, std::time(nullptr));
        if (result.error != EXDEV) return result;
        trash = TrashFolder();
    }
    TrashResult result = MoveToTrash(parent, name, fullPath, trash);
    if (result.error == 0) Keep(mount, trash);
    return result;
}

int PutBackFromTrash(const TrashFolder& trash, const std::string& entry, const FolderHandle& parent,
                     const std::string& name) {
    if (const int error = trash.files.MoveNoReplace(entry, parent, name)) return error;
    trash.info.Unlink(entry + ".trashinfo");
    return 0;
}

}  // namespace vz
