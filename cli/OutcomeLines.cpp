/*
 * Builds the tab-separated lines that tell what became of each file or folder, and picks the word
 * a file's line begins with.
 */
#include "cli/OutcomeLines.h"

#include <cstdio>

#include "results/RowFormat.h"

namespace vz {

// Path and reason are escaped, so that a TAB or newline in them cannot add a field or a line.
void PrintOutcome(const char* verb, const std::string& path, const std::string* keptBecause) {
    std::string line = verb;
    line += '\t' + EscapeListField(path);
    if (keptBecause) line += '\t' + EscapeListField(*keptBecause);
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

// NotChecked must be sorted out before the call, as PrintGroup does: here it would get the word
// for a finished act.
const char* Verb(CopyAct act, ActOutcome outcome) {
    if (outcome == ActOutcome::Kept) return "kept";
    const bool would = outcome == ActOutcome::WouldDo;
    switch (act) {
        case CopyAct::Remove:
            return would ? "would remove" : "removed";
        case CopyAct::Trash:
            return would ? "would trash" : "trashed";
        case CopyAct::HardLink:
            return would ? "would link" : "linked";
        case CopyAct::Reflink:
            break;
    }
    return would ? "would clone" : "cloned";
}

}  // namespace vz
