/*
 * Takes one file from its first check to its removal, keeping its folder open so that each step
 * works on a name in that folder. The constructor records the file's state, and later steps
 * compare with it before they read or act. Act then removes or trashes the file in one go;
 * SetAside instead moves it away first, so that it can be opened there and then ended with Finish
 * or returned with PutBack. A failed step leaves its result and error in the object.
 */
#include "removal/FileRemoval.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "platform/FileIo.h"
#include "platform/StackedViews.h"

namespace vz {

// `error` counts only for Unreachable and Failed; the other results have a fixed text.
std::string RemovalReason(RemovalResult result, int error) {
    switch (result) {
        case RemovalResult::Removed:
            return "removed";
        case RemovalResult::Unreachable:
            return error == ENOTDIR || error == ELOOP
                       ? "a folder of its path is a symbolic link or not a folder"
                       : std::string("its folder cannot be opened: ") + std::strerror(error);
        case RemovalResult::Gone:
            return "it is gone";
        case RemovalResult::NotRegular:
            return "it is not a regular file";
        case RemovalResult::ReadOnly:
            return "it is read-only";
        case RemovalResult::Changed:
            return "it changed since the scan";
        case RemovalResult::Protected:
            return "it is in a protected folder";
        case RemovalResult::Failed:
            return std::strerror(error);
    }
    return "unknown";
}

bool RemovalOps::Protects(const ParentFolder& parent) const {
    // One protected folder anywhere along the path is enough, so a whole tree is covered by naming
    // its top.
    return std::any_of(parent.through.begin(), parent.through.end(), [&](const FolderIdentity& f) {
        return std::find(protected_.begin(), protected_.end(), f) != protected_.end();
    });
}

RemovalOps& SystemRemoval() {
    // Made on the first call and shared by all callers; the language makes that first construction
    // happen once even with several threads.
    static RemovalOps ops;
    return ops;
}

ReachedFile::ReachedFile(const std::string& path, const FileStamp* recorded, RemovalOps& ops)
    : path_(path), ops_(ops), parent_(ops.OpenParent(path)) {
    if (parent_.error != 0) {
        Fail(RemovalResult::Unreachable, parent_.error);
        return;
    }
    const int error = ops_.Stat(parent_.folder, parent_.name, st_);
    if (error != 0) {
        Fail(error == ENOENT ? RemovalResult::Gone : RemovalResult::Unreachable, error);
        return;
    }
    if (!S_ISREG(st_.st_mode)) {
        Fail(RemovalResult::NotRegular);
    } else if (recorded != nullptr && StampOf(st_) != *recorded) {
        // Without a recorded stamp there is no scan to compare with, and the state found now
        // becomes the one later steps hold the file to.
        Fail(RemovalResult::Changed);
    } else {
        // Set before the last two checks: a protected or read-only file may not be removed, but
        // its bytes can still be read for a comparison.
        readable_ = true;
        if (ops_.Protects(parent_)) {
            Fail(RemovalResult::Protected);
        } else if (HasNoWriteBit(st_)) {
            Fail(RemovalResult::ReadOnly);
        } else {
            ok_ = true;
        }
    }
}

// A folder's device tells its file system, and so whether it is an overlay: each is looked at
// once by each thread.
bool ReachedFile::InOverlayFolder() const {
    const std::string folder = path_.substr(0, path_.find_last_of('/') + 1);
    // With no folder identity there is no device to remember the answer under, so the file system
    // is asked directly.
    if (parent_.through.empty()) return OnOverlayFileSystem(folder);
    thread_local std::unordered_map<std::uint64_t, bool> overlayDevices;
    // The false is only a placeholder: `added` tells that this thread meets the device for the
    // first time, and the real answer is filled in below.
    const auto [at, added] = overlayDevices.emplace(parent_.through.back().device, false);
    if (added) at->second = OnOverlayFileSystem(folder);
    return at->second;
}

// Hands the result back so that callers can fail and return in one step. It leaves `aside_` alone,
// so a file already moved can still be put back after a failure.
RemovalResult ReachedFile::Fail(RemovalResult result, int error) {
    ok_ = false;
    result_ = result;
    error_ = error;
    return result;
}

bool ReachedFile::StillTheSame(const struct stat& now) const {
    // Device and inode are compared as well, so another file that took the name does not pass on
    // an equal stamp.
    return now.st_dev == st_.st_dev && now.st_ino == st_.st_ino && StampOf(now) == StampOf(st_);
}

bool ReachedFile::OpenForReading(UniqueFd& fd) {
    if (!readable_) return false;
    const int error = ops_.OpenForReading(parent_.folder, parent_.name, fd);
    if (error != 0) {
        // A later call then gives up at once instead of opening whatever has the name by then.
        readable_ = false;
        Fail(error == ENOENT ? RemovalResult::Gone : RemovalResult::Failed, error);
        return false;
    }
    struct stat now;
    // Asks the open descriptor, not the name: the name may have come to stand for another file
    // between the first look and the open.
    if (StatOpenFile(fd.Get(), now) != 0 || !StillTheSame(now)) {
        fd.Reset();
        readable_ = false;
        Fail(RemovalResult::Changed);
        return false;
    }
    return true;
}

// Removed here means only that the file may go now; nothing has been touched. An earlier failure
// is returned as it was.
RemovalResult ReachedFile::LookAgain() {
    if (!ok_) return result_;
    struct stat now;
    const int statError = ops_.Stat(parent_.folder, parent_.name, now);
    if (statError != 0) return Fail(RemovalResult::Gone, statError);
    if (!StillTheSame(now)) return Fail(RemovalResult::Changed);
    return RemovalResult::Removed;
}

RemovalResult ReachedFile::Act(CopyAct act) {
    if (const RemovalResult looked = LookAgain(); looked != RemovalResult::Removed) return looked;
    // Every act but Trash takes this branch, so the name is unlinked for good.
    if (act != CopyAct::Trash) {
        const int error = ops_.Unlink(parent_.folder, parent_.name, path_);
        if (error != 0) return Fail(RemovalResult::Failed, error);
        return RemovalResult::Removed;
    }
    const TrashResult trashed = ops_.Trash(parent_.folder, parent_.name, path_, trash_);
    if (trashed.error != 0) return Fail(RemovalResult::Failed, trashed.error);
    // `aside_` stays false, so Finish and PutBack do not take this file for one set aside; act and
    // name are kept for SetAsidePath to tell where it went.
    asideAct_ = CopyAct::Trash;
    asideName_ = trashed.entryName;
    return RemovalResult::Removed;
}

// A rename may move the change time on; the rest says it is the file checked.
bool ReachedFile::SameFileMoved(const struct stat& now) const {
    return now.st_dev == st_.st_dev && now.st_ino == st_.st_ino && now.st_size == st_.st_size &&
           now.st_mtim.tv_sec == st_.st_mtim.tv_sec && now.st_mtim.tv_nsec == st_.st_mtim.tv_nsec;
}

const FolderHandle& ReachedFile::AsideFolder() const {
    return asideAct_ == CopyAct::Trash ? trash_.files : parent_.folder;
}

// Looks once more right before the move, to keep short the time in which the file could change
// unseen.
RemovalResult ReachedFile::SetAside(CopyAct act) {
    if (const RemovalResult looked = LookAgain(); looked != RemovalResult::Removed) return looked;
    int error = 0;
    if (act != CopyAct::Trash) {
        error = ops_.SetAside(parent_.folder, parent_.name, path_, asideName_);
    } else {
        const TrashResult trashed = ops_.Trash(parent_.folder, parent_.name, path_, trash_);
        error = trashed.error;
        asideName_ = trashed.entryName;
    }
    if (error != 0) return Fail(RemovalResult::Failed, error);
    // Set only after the move succeeded; the name alone proves nothing, as it may have been
    // written by a failed try.
    aside_ = true;
    asideAct_ = act;
    return RemovalResult::Removed;
}

// Opens the file under its new name. On failure it is still set aside, and the caller has yet to
// put it back.
bool ReachedFile::OpenSetAside(UniqueFd& fd) {
    if (!aside_) return false;
    if (const int error = AsideFolder().OpenForReading(asideName_, fd)) {
        Fail(RemovalResult::Failed, error);
        return false;
    }
    struct stat now;
    if (StatOpenFile(fd.Get(), now) != 0 || !SameFileMoved(now)) {
        fd.Reset();
        Fail(RemovalResult::Changed);
        return false;
    }
    return true;
}

RemovalResult ReachedFile::Finish() {
    if (!aside_) return result_;
    // A trashed file is already where it belongs. `aside_` stays true, so PutBack can still fetch
    // it from there.
    if (asideAct_ == CopyAct::Trash) return RemovalResult::Removed;
    struct stat now;
    if (const int error = AsideFolder().Stat(asideName_, now))
        return Fail(RemovalResult::Failed, error);
    // Compared again before the unlink, which cannot be undone: a file changed since it was moved
    // is kept under its aside name.
    if (!SameFileMoved(now)) return Fail(RemovalResult::Changed);
    if (const int error = ops_.Unlink(parent_.folder, asideName_, path_))
        return Fail(RemovalResult::Failed, error);
    aside_ = false;
    return RemovalResult::Removed;
}

bool ReachedFile::PutBack() {
    if (!aside_) return true;
    // The plain move back does not replace, so a new file that has taken the old name meanwhile is
    // kept. When that fails, `aside_` stays true and the call can be repeated.
    const int error = asideAct_ == CopyAct::Trash
                          ? PutBackFromTrash(trash_, asideName_, parent_.folder, parent_.name)
                          : parent_.folder.MoveNoReplace(asideName_, parent_.folder, parent_.name);
    if (error == 0) aside_ = false;
    return error == 0;
}

std::string ReachedFile::SetAsidePath() const {
    if (asideAct_ == CopyAct::Trash) return trash_.path + "/files/" + asideName_;
    // For /a/b.txt set aside as "x" this gives /a/x, as the file stays in its own folder.
    return path_.substr(0, path_.find_last_of('/') + 1) + asideName_;
}

}  // namespace vz
