#include "results/Selections.h"

#include "results/KeepRules.h"

namespace vz {

namespace {

void MarkEvery(ScanResult& result, bool checked) {
    for (std::size_t i = 0; i < result.files.size(); ++i)
        result.files[i].checked = checked && !result.Protected(i);
}

}  // namespace

void CheckAll(ScanResult& result) {
    MarkEvery(result, true);
}

void UncheckAll(ScanResult& result) {
    MarkEvery(result, false);
}

void SmartSelect(ScanResult& result) {
    ApplyKeepRule(result, KeepRule::First);
}

}  // namespace vz
