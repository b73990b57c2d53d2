/*
 * Sets the marks of a whole result, of the groups in sight or of named files. MarkEvery asks
 * Checkable first, so a catalogue's copy stays unchecked like a protected file; SmartSelect leaves
 * the choice to the keep rules, and MarkFiles works out each new mark and passes it to MarkFile.
 */
#include "results/Selections.h"

#include "results/KeepRules.h"
#include "results/Protection.h"

namespace vz {

namespace {

void MarkEvery(ScanResult& result, bool checked) {
    for (std::size_t i = 0; i < result.files.size(); ++i)
        result.files[i].checked = checked && result.Checkable(i);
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

void MarkShownGroups(ScanResult& result, const std::vector<bool>& shown,
                     const std::function<void(ScanResult&)>& marks) {
    std::vector<bool> before;
    if (!shown.empty()) {
        // The old marks are copied by file index, so `marks` may change marks but must not add,
        // drop or reorder files.
        before.reserve(result.files.size());
        for (const ResultFile& file : result.files) before.push_back(file.checked);
    }
    marks(result);
    if (shown.empty()) return;
    for (std::size_t g = 0; g < result.groups.size() && g < shown.size(); ++g) {
        if (shown[g]) continue;
        for (std::uint32_t i = result.groups[g].begin; i < result.groups[g].end; ++i)
            result.files[i].checked = before[i];
    }
}

void MarkFiles(ScanResult& result, const std::vector<std::size_t>& files, MarkChange change) {
    for (std::size_t file : files) {
        const bool checked = change == MarkChange::Invert ? !result.files[file].checked
                                                          : change == MarkChange::Check;
        MarkFile(result, file, checked);
    }
}

}  // namespace vz
