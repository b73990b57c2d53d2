#pragma once
// Move to Trash the freedesktop.org way: the home trash for files on the home trash's file
// system, a trash at the top of the file's own mount otherwise. The move is always a rename
// on one file system, never a copy: when it cannot be renamed, the file stays.
#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/FolderHandle.h"

namespace vz {

struct TrashResult {
    int error = 0;            // errno of the step that failed; 0 when the file was moved
    std::string failedStep;   // what was being done when it failed, for messages
    std::string trashFolder;  // the trash used
    std::string entryName;    // name in files/, and in info/ with ".trashinfo" added
};

// An opened trash: where entries go.
struct TrashFolder {
    std::string path;
    std::string topDir;  // empty for the home trash, whose entries keep absolute paths
    FolderHandle files;
    FolderHandle info;
};

// Moves entry `name` of `parent` to the trash. `fullPath` is where it was found (absolute,
// reached without links) and is what the trash shows and restores to. The caller checks the
// file on the same `parent`, so nothing can swap the folder between check and move. `trash`
// is left open on the trash used, for a caller that may put the entry back.
TrashResult MoveToTrash(const FolderHandle& parent, const std::string& name,
                        const std::string& fullPath, TrashFolder& trash);

// The trashes a run opened, held by the mount they serve, so that a file's move opens none
// again. Safe to call from several threads.
class OpenedTrashes {
public:
    // As MoveToTrash, through the trash opened for the mount `parent` is on when there is one.
    TrashResult Move(const FolderHandle& parent, const std::string& name,
                     const std::string& fullPath, TrashFolder& trash);

private:
    bool Find(const MountIdentity& mount, TrashFolder& trash);
    void Keep(const MountIdentity& mount, const TrashFolder& trash);

    std::mutex mutex_;
    std::vector<std::pair<MountIdentity, TrashFolder>> opened_;
};

// Moves `entry` out of the trash to `name` in `parent`, never replacing anything there, and
// drops its .trashinfo. 0 or the errno of the move; on failure the entry stays in the trash.
int PutBackFromTrash(const TrashFolder& trash, const std::string& entry, const FolderHandle& parent,
                     const std::string& name);

std::string HomeTrashPath();            // $XDG_DATA_HOME/Trash, else ~/.local/share/Trash
int OpenHomeTrash(TrashFolder& trash);  // made when missing; 0 or an errno

// $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder and not a link, else
// $topdir/.Trash-$uid. Folders are made 0700 when missing; one not owned by `uid` is refused.
int OpenTopDirTrash(const FolderHandle& top, const std::string& topPath, uid_t uid,
                    TrashFolder& trash);

// The top of the mount holding `folder`: up through ".." while the device stays the same.
// `folderPath` is the folder's absolute path without links; `topPath` is cut from it.
int FindTopDir(const FolderHandle& folder, const std::string& folderPath, FolderHandle& top,
               std::string& topPath);

// Writes the .trashinfo under a name free in both files/ and info/, then renames the entry
// into files/ under that name; the .trashinfo goes again when the rename fails.
TrashResult MoveIntoTrashFolder(const TrashFolder& trash, const FolderHandle& parent,
                                const std::string& name, const std::string& fullPath,
                                std::time_t deletionTime);

}  // namespace vz
