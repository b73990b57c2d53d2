/*
 * Finds the groups without a protected copy and takes all their files out of the result in a
 * single RemoveFiles call.
 */
#include "results/ReferenceGroups.h"

namespace vz {

std::vector<std::size_t> FilesOfUnreferencedGroups(const ScanResult& result) {
    std::vector<std::size_t> files;
    for (const ResultGroup& group : result.groups) {
        bool referenced = false;
        // The scan stops at the first protected copy, since one is enough to keep the group.
        for (std::uint32_t i = group.begin; i < group.end && !referenced; ++i)
            referenced = result.Protected(i);
        if (referenced) continue;
        for (std::uint32_t i = group.begin; i < group.end; ++i) files.push_back(i);
    }
    return files;
}

void KeepOnlyProtectedGroups(ScanResult& result) {
    const std::vector<std::size_t> files = FilesOfUnreferencedGroups(result);
    // With nothing to drop, the shades stay as they are.
    if (files.empty()) return;
    result.RemoveFiles(files);
    result.AlternateShades();
}

}  // namespace vz
