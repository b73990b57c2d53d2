#pragma once
// What vevizodav-remove does to a list before it acts: files the list cannot vouch for leave
// it, the others take their stamps from the disk, and a keep rule may mark every group anew.
#include <string>
#include <vector>

#include "results/KeepRules.h"
#include "results/RemovalList.h"

namespace vz {

struct LeftOut {
    std::string path;
    bool checked = false;
    std::string reason;
};

// Takes out of `list` each file whose path the list could not give exactly, and, where the
// list gives sizes and dates, each file that no longer has them: such a file is neither
// removed nor relied on as the copy that stays. The others get the stamp they have now, so
// that the keep rules see their true dates; without `stampsNeeded` (no keep rule to apply),
// a list without sizes and dates is not looked at on the disk: the removal looks at each file.
std::vector<LeftOut> LeaveOutUnvouched(ListedFiles& list, bool stampsNeeded = true);

// Protects `folders` in the list, whatever path its rows reach them by: their files stay
// whatever the list marks, and stay in it as copies that others may be compared with. The
// checked ones come back, each with its reason.
std::vector<LeftOut> KeepProtected(ListedFiles& list, std::vector<FolderIdentity> folders);

// "first", "oldest", "newest" or "shortest-path"; false for any other word.
bool ParseKeepRule(const std::string& word, KeepRule& rule);

}  // namespace vz
