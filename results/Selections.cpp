#include "results/Selections.h"

#include "results/KeepRules.h"

namespace vz {

namespace {

void MarkEvery(ScanResult& result, bool checked) {
    for (ResultFile& file : result.files) file.checked = checked;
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
