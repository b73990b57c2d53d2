#pragma once
// Replacing the checked copies of one group by hard links to, or clones of, its unchecked copy:
// every path stays and the checked files' space is freed. As safe as a removal, step for step:
// the unchecked copy is reached without links and checked again; the link or clone is made
// under a temporary name beside the checked file and found to hold its bytes; the two names
// then trade places in one step, so the path is never missing, and the checked file, out of
// its name, is deleted only while it is still the file compared. Any failure leaves the
// checked file as it was and no temporary name behind.
#include <string>
#include <vector>

#include "reading/ContentComparison.h"
#include "removal/CopyAct.h"
#include "removal/LinkAccess.h"
#include "removal/LinkOps.h"
#include "removal/VerifiedRemoval.h"

namespace vz {

// The reason given where a file system cannot clone.
inline constexpr const char* NoReflinksReason =
    "clones need a file system that shares blocks, such as btrfs or XFS";

// One result per member, in the members' order. Every checked member comes to share the first
// unchecked one; a group without one is left whole.
std::vector<ActResult> LinkCheckedCopies(const std::vector<GroupMember>& group,
                                         const ActRequest& request, LinkOps& ops);

// Adds to `preview` what LinkCheckedCopies would keep of `group` for the files' access with
// hard links, after the checks that come before it; nothing is read or changed.
void PreviewLinkAccess(const std::vector<GroupMember>& group, LinkAccessPreview& preview,
                       LinkOps& ops);

}  // namespace vz
