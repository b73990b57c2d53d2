#include "removal/CheckedCopies.h"

#include "removal/VerifiedLink.h"
#include "removal/VerifiedRemoval.h"

namespace vz {

std::vector<ActResult> ActOnCheckedCopies(const std::vector<GroupMember>& group,
                                          const ActRequest& request, RemovalOps& removing,
                                          LinkOps& linking) {
    if (Replaces(request.act)) return LinkCheckedCopies(group, request, linking);
    return RemoveCheckedCopies(group, request, removing);
}

}  // namespace vz
