#pragma once
// Removing a file: reached without following any link, looked at again on the very folder
// handle the act then uses, so nothing can be swapped in between check and act.
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/DirListing.h"
#include "platform/FolderHandle.h"
#include "removal/CopyAct.h"
#include "removal/HeldFolders.h"
#include "removal/SetAside.h"
#include "removal/Trash.h"

namespace vz {

enum class RemovalResult {
    Removed,      // deleted, or moved to the trash
    Unreachable,  // a folder of the path is missing, not a folder, or a symbolic link
    Gone,         // nothing under the name any more
    NotRegular,   // a link, a folder, a FIFO, ...
    ReadOnly,     // no write permission bit: the owner marked it to be kept
    Changed,      // not the file the scan recorded, or it changed under the check
    Protected,    // a protected folder is on its way
    Failed,       // the act itself failed
};

// What a removal result means to the user, for messages and the removal command's report.
std::string RemovalReason(RemovalResult result, int error);

// Every file-system call a removal makes. The window and the removal command use the system's
// calls (this class as it stands); tests override one to make it fail.
class RemovalOps {
public:
    virtual ~RemovalOps() = default;
    virtual ParentFolder OpenParent(const std::string& path) { return held_.OpenParent(path); }
    virtual int Stat(const FolderHandle& folder, const std::string& name, struct stat& st) {
        return folder.Stat(name, st);
    }
    virtual int OpenForReading(const FolderHandle& folder, const std::string& name, UniqueFd& fd) {
        return folder.OpenForReading(name, fd);
    }
    // `path` is where the entry is, for the trash's record and for tests to pick a file by.
    virtual int Unlink(const FolderHandle& folder, const std::string& name,
                       const std::string& path) {
        (void)path;
        return folder.Unlink(name);
    }
    virtual TrashResult Trash(const FolderHandle& folder, const std::string& name,
                              const std::string& path, TrashFolder& trash) {
        if (holding_) return trashes_.Move(folder, name, path, trash);
        return MoveToTrash(folder, name, path, trash);
    }
    virtual int SetAside(const FolderHandle& folder, const std::string& name,
                         const std::string& path, std::string& asideName) {
        (void)path;
        return MoveAsideInFolder(folder, name, asideName);
    }

    // Folders nothing is removed from, nor replaced in. Each folder on the way to a file is
    // looked at as it is opened, so no spelling of the path and no mount of a folder gets
    // past; a file there may still be the copy the others are compared with.
    void Protect(std::vector<FolderIdentity> folders) { protected_ = std::move(folders); }
    bool Protects(const ParentFolder& parent) const;
    const std::vector<FolderIdentity>& ProtectedFolders() const { return protected_; }

    // Keeps up to `count` folders open once reached (see HeldFolders), and each trash once
    // opened, for a run that works folder by folder; none by default.
    void HoldFolders(std::size_t count) {
        held_ = HeldFolders(count);
        holding_ = count > 0;
    }

private:
    std::vector<FolderIdentity> protected_;
    HeldFolders held_{0};
    bool holding_ = false;
    OpenedTrashes trashes_;
};

RemovalOps& SystemRemoval();

// A file reached for removal: its folder held open, and what stood under its name then.
class ReachedFile {
public:
    // Checks the path, the kind, the write permission and, when given, the recorded stamp.
    ReachedFile(const std::string& path, const FileStamp* recorded, RemovalOps& ops);

    bool Ok() const { return ok_; }                   // reached, and every check passed
    bool Readable() const { return readable_; }       // reached, regular and unchanged
    RemovalResult Result() const { return result_; }  // why not, when not Ok()
    int Error() const { return error_; }
    const struct stat& Stat() const { return st_; }
    const std::string& Path() const { return path_; }
    const FolderHandle& Folder() const { return parent_.folder; }  // the held folder
    const std::string& Name() const { return parent_.name; }       // its entry there
    // Whether the folder holding it lies on an overlay file system.
    bool InOverlayFolder() const;

    // Opens a Readable() file; false when what opens is not the file that was checked.
    bool OpenForReading(UniqueFd& fd);
    // Looks once more on the held folder, then deletes or trashes.
    RemovalResult Act(CopyAct act);

    // The removal in two steps, for a file that may go only while a copy of it stays: it is
    // moved out of its name first (under a set-aside name in its folder, or into the trash),
    // then, once its copy is found the same, deleted (Finish) or put back (PutBack).
    // SetAside looks once more on the held folder; Removed when the file moved. Whether what
    // moved is still the one checked, OpenSetAside tells; when it is not, put it back.
    RemovalResult SetAside(CopyAct act);
    bool IsSetAside() const { return aside_; }
    bool OpenSetAside(UniqueFd& fd);  // false when what opens is not the file checked
    RemovalResult Finish();           // deletes it, or leaves it in the trash
    bool PutBack();                   // false when it must stay where it was set aside
    std::string SetAsidePath() const;

private:
    RemovalResult Fail(RemovalResult result, int error = 0);
    RemovalResult LookAgain();
    bool StillTheSame(const struct stat& now) const;
    bool SameFileMoved(const struct stat& now) const;
    const FolderHandle& AsideFolder() const;

    std::string path_;
    RemovalOps& ops_;
    ParentFolder parent_;
    struct stat st_ = {};
    bool ok_ = false;
    bool readable_ = false;
    RemovalResult result_ = RemovalResult::Failed;
    int error_ = 0;
    bool aside_ = false;
    CopyAct asideAct_ = CopyAct::Remove;
    std::string asideName_;
    TrashFolder trash_;
};

}  // namespace vz
