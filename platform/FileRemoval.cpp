/*
 * Removes a file only while it is still the one that was recorded. ReachedFile opens the parent
 * folder once, and its later looks, reads and removal all go by name inside that handle. The
 * constructor makes the first check and sets what is allowed, and Act looks again just before it
 * deletes or trashes. Every system call but the fstat of an opened file goes through RemovalOps.
 */
#include "platform/FileRemoval.h"

#include <cerrno>
#include <cstring>

namespace vz {

std::string RemovalReason(RemovalResult result, int error) {
    switch (result) {
        case RemovalResult::Removed:
            return "removed";
        case RemovalResult::Unreachable:
            // These are the errors an open with O_DIRECTORY and O_NOFOLLOW gives for a link or a
            // non-folder.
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
        case RemovalResult::Failed:
            return std::strerror(error);
    }
    return "unknown";
}

RemovalOps& SystemRemoval() {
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
        Fail(RemovalResult::Changed);
    } else {
        // Two separate permissions: a file without write bits may still be read through
        // OpenForReading, but ok_ stays false and Act refuses it.
        readable_ = true;
        if ((st_.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            Fail(RemovalResult::ReadOnly);
        } else {
            ok_ = true;
        }
    }
}

// Clears ok_, so once any step has failed, each later Act returns that stored result without
// touching the file.
RemovalResult ReachedFile::Fail(RemovalResult result, int error) {
    ok_ = false;
    result_ = result;
    error_ = error;
    return result;
}

// The stamp holds the ctime too, so even a change of mode or a new hard link since the first look
// counts as a change.
bool ReachedFile::StillTheSame(const struct stat& now) const {
    return now.st_dev == st_.st_dev && now.st_ino == st_.st_ino && StampOf(now) == StampOf(st_);
}

bool ReachedFile::OpenForReading(UniqueFd& fd) {
    if (!readable_) return false;
    const int error = ops_.OpenForReading(parent_.folder, parent_.name, fd);
    if (error != 0) {
        readable_ = false;
        Fail(error == ENOENT ? RemovalResult::Gone : RemovalResult::Failed, error);
        return false;
    }
    struct stat now;
    // The name may have been given to another file between the look and the open, so the
    // descriptor itself is checked and is closed when it differs.
    if (::fstat(fd.Get(), &now) != 0 || !StillTheSame(now)) {
        fd.Reset();
        readable_ = false;
        Fail(RemovalResult::Changed);
        return false;
    }
    return true;
}

RemovalResult ReachedFile::Act(RemovalAct act) {
    if (!ok_) return result_;
    struct stat now;
    // Time may have passed since the constructor, for instance while the file was read, so the
    // name is looked at afresh.
    const int statError = ops_.Stat(parent_.folder, parent_.name, now);
    if (statError != 0) return Fail(RemovalResult::Gone, statError);
    if (!StillTheSame(now)) return Fail(RemovalResult::Changed);
    const int error = act == RemovalAct::Delete ? ops_.Unlink(parent_.folder, parent_.name, path_)
                                                : ops_.Trash(parent_.folder, parent_.name, path_);
    if (error != 0) return Fail(RemovalResult::Failed, error);
    return RemovalResult::Removed;
}

RemovalResult RemoveRecordedFile(const std::string& path, const FileStamp& recorded,
                                 RemovalOps& ops, RemovalAct act) {
    ReachedFile file(path, &recorded, ops);
    return file.Act(act);
}

}  // namespace vz
