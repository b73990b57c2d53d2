#pragma once
// Removing the checked copies of one group of duplicates, so that the content is never lost:
// right before a checked file goes, an unchecked copy of the group is read and found to be
// byte for byte the same. The window's "Delete Duplicate Files" and vevizodav-remove both
// remove through here.
#include <vector>

#include "platform/DirListing.h"
#include "reading/ContentComparison.h"
#include "removal/CopyAct.h"
#include "removal/FileRemoval.h"

namespace vz {

// One result per member, in the members' order.
std::vector<ActResult> RemoveCheckedCopies(const std::vector<GroupMember>& group,
                                           const ActRequest& request, RemovalOps& ops);

}  // namespace vz
