#pragma once
// The lines vevizodav-remove prints, one a checked file, for files and folders alike.
#include <string>

#include "removal/CopyAct.h"

namespace vz {

// What happened, the path, and why a file was kept (it may name the kept copy).
void PrintOutcome(const char* verb, const std::string& path, const std::string* keptBecause);

// The line's first word: "removed", "would trash", "kept", ...
const char* Verb(CopyAct act, ActOutcome outcome);

}  // namespace vz
