#pragma once
// vevizodav-remove --folders: the checked folders of a list vevizodav-scan --folders printed,
// each removed file by file against the folder that stays. The folders are walked and
// compared again first, so what the list says is only what the user asks for; a folder that
// holds other files or bytes than the list says now is kept whole.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FolderIdentity.h"
#include "removal/CopyAct.h"

namespace vz {

// The exit status: 0 when every checked folder went (or, with a link or clone, each of its
// files now shares its copy), 1 when any stayed, 2 when the list is wrong (nothing touched).
int RemoveCheckedFolders(std::FILE* in, const std::string& listName, ActRequest request,
                         const std::vector<FolderIdentity>& protectedFolders);

}  // namespace vz
