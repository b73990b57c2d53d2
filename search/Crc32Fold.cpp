/*
 * Returns the update of the first listed method whose CPU check passes, or nullptr when none does.
 */
#include "search/Crc32Fold.h"

namespace vz {

const std::vector<FoldedMethod>& FoldedMethods() {
    static const std::vector<FoldedMethod> methods;
    return methods;
}

CrcUpdateFunction SelectFoldedUpdate() {
    for (const FoldedMethod& m : FoldedMethods())
        if (m.supported()) return m.update;
    return nullptr;
}

}  // namespace vz
