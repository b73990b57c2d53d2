#pragma once
// What is done with the checked copies of a group, one act for the four ways: each checked
// file is removed, moved to the trash, or replaced by a hard link to or a clone of the
// group's unchecked copy, always verified against that copy first. The window and
// vevizodav-remove ask for all four alike and read one result per file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DirListing.h"
#include "reading/ContentComparison.h"

namespace vz {

class CleanupJournal;
struct FolderPruning;

// A hard link shares the file itself, owner, permissions, ACL, attributes and times included,
// so it is made only where owner, group, permissions and ACL already agree (see LinkAccess.h);
// a clone shares only the blocks and keeps the checked file's owner, permissions, times, ACL
// and extended attributes.
enum class CopyAct {
    Remove,    // deleted for good
    Trash,     // moved to the freedesktop.org trash
    HardLink,  // a hard link to the unchecked copy takes its path
    Clone,     // a clone sharing the unchecked copy's blocks takes its path
};

// A hard link or a clone: every path stays.
inline bool Replaces(CopyAct act) {
    return act == CopyAct::HardLink || act == CopyAct::Clone;
}

struct GroupMember {
    std::string path;  // absolute, raw bytes
    bool checked = false;
    std::optional<FileStamp> recorded;  // what the scan saw, when known
};

struct ActRequest {
    CopyAct act = CopyAct::Remove;
    bool dryRun = false;
    // A group whose every copy is checked has no copy to keep. Only the window's user, told
    // how many groups that is, can ask for it (a replacement never does it: nothing to share).
    bool allowEveryCopy = false;
    // Hard links between files of other owners, groups or permissions.
    bool anyOwner = false;
    VerifyProgress* progress = nullptr;  // told about each byte comparison, when given
    // Where each file's state is written before it is touched, when given (see CleanupJournal).
    CleanupJournal* journal = nullptr;
    // After a removal or a move to the trash, the folders it left empty go too.
    bool pruneEmptyFolders = false;
    // What the pruning keeps across groups (a dry run's, the folders it names); each call has
    // its own when none is given.
    FolderPruning* pruning = nullptr;
};

enum class ActOutcome {
    NotChecked,  // left alone: the user keeps it, or it is the copy the others share
    Done,        // removed, trashed, or its path now shows the copy through a link or clone
    WouldDo,     // a dry run found every check passed
    Kept,        // a check failed; the reason says which
};

struct ActResult {
    ActOutcome outcome = ActOutcome::NotChecked;
    std::string reason;  // why a checked file was kept
    std::int64_t freed =
        0;  // of a replacement: the replaced file's size, when no other name kept it
    std::string trashEntry = std::string();  // of a file moved to the trash: where it is there
};

}  // namespace vz
