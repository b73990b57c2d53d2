#pragma once
// The one way the window and vevizodav-remove act on a group's checked copies, whichever the act.
#include <vector>

#include "removal/CopyAct.h"
#include "removal/FileRemoval.h"
#include "removal/LinkOps.h"

namespace vz {

// One result per member, in the members' order. A removal or a move to the trash makes the
// calls of `removing`, a replacement those of `linking`.
std::vector<ActResult> ActOnCheckedCopies(const std::vector<GroupMember>& group,
                                          const ActRequest& request, RemovalOps& removing,
                                          LinkOps& linking);

}  // namespace vz
