#pragma once
// Removing the checked copies of one group of duplicates, so that the content is never lost:
// right before a checked file goes, an unchecked copy of the group is read and found to be
// byte for byte the same. The window's "Delete Duplicate Files" and vevizodav-remove both
// remove through here.
#include <optional>
#include <string>
#include <vector>

#include "platform/DirListing.h"
#include "reading/ContentComparison.h"
#include "removal/FileRemoval.h"

namespace vz {

struct GroupMember {
    std::string path;  // absolute, raw bytes
    bool checked = false;
    std::optional<FileStamp> recorded;  // what the scan saw, when known
};

enum class RemovalOutcome {
    NotChecked,   // left alone: the user keeps it
    Removed,      // deleted or moved to the trash
    WouldRemove,  // a dry run found every check passed
    Kept,         // a check failed; the reason says which
};

struct MemberResult {
    RemovalOutcome outcome = RemovalOutcome::NotChecked;
    std::string reason;  // why a checked file was kept
};

struct RemovalRequest {
    RemovalAct act = RemovalAct::Delete;
    bool dryRun = false;
    // A group whose every copy is checked has no copy to keep. Only the window's user, told
    // how many groups that is, can ask for it.
    bool allowEveryCopy = false;
    VerifyProgress* progress = nullptr;  // told about each byte comparison, when given
};

// One result per member, in the members' order.
std::vector<MemberResult> RemoveCheckedCopies(const std::vector<GroupMember>& group,
                                              const RemovalRequest& request, RemovalOps& ops);

}  // namespace vz
