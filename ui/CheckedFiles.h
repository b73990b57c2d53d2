#pragma once
// Acting on the checked files of the list, whichever the act: the window's one path to
// removal, the trash, hard links and clones.
#include <cstdint>
#include <vector>

#include "removal/CopyAct.h"

namespace vz {

class FilesModel;
class LinkOps;
class RemovalOps;
class RemovalProgress;

struct ActTally {
    std::vector<int> done;   // rows whose file went or now shares its copy, ascending
    std::int64_t freed = 0;  // bytes
    int sharing = 0;         // of a replacement: paths that now share content, copies included
    int stayed = 0;
};

// Each checked file is acted on only while it is the file the scan read and, unless the
// request allows every copy of a group, while an unchecked copy still holds the same bytes.
// One that stays keeps its row, still checked, and says why. The members come unchecked last
// in the list's order, so each group shares its first unchecked copy as it would in the list.
ActTally ActOnCheckedFiles(FilesModel& files, const ActRequest& request, RemovalOps& removing,
                           LinkOps& linking, RemovalProgress& progress);

}  // namespace vz
