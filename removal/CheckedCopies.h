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

// The same for a run of groups, one result list per group: their journal intents are synced
// once, before the first of their files is touched, and their done lines once, after the
// last; in a removal, the unlink of the files proven the same runs on a thread of its own
// while the next are compared.
std::vector<std::vector<ActResult>> ActOnGroups(const std::vector<std::vector<GroupMember>>& groups,
                                                const ActRequest& request, RemovalOps& removing,
                                                LinkOps& linking);

}  // namespace vz
