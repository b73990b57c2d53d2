#pragma once
// Putting a clean-up's files back from its journal. Each path comes back under a temporary
// name in its own folder, with its recorded permission bits, owner (when run as root) and
// times, and is renamed into place without replacing anything; a path taken meanwhile, or a
// kept copy whose bytes are no longer the recorded ones, is left as it is, with the reason.
#include <string>
#include <utility>
#include <vector>

#include "removal/JournalRecord.h"

namespace vz {

struct UndoReport {
    long restored = 0;
    std::vector<std::string> restoredPaths;
    long foldersBack = 0;  // folders the clean-up left empty and removed, made anew
    std::vector<std::pair<std::string, std::string>> left;  // path, why it was not put back
};

// Undoes every entry of `record` that reads whole; writes what it did to `undoJournal` and
// marks `record`'s journal undone by it.
UndoReport UndoCleanup(const JournalRecord& record, CleanupJournal& undoJournal);

// The clean-up `id` names, or the last one not undone yet; null when there is none.
const JournalRecord* ChooseCleanup(const std::vector<JournalRecord>& records,
                                   const std::string& id);

// Empty when `path` is a plain absolute path and one of `folders` or a folder above one.
std::string OutsideFolderChains(const std::string& path, const std::vector<std::string>& folders);

// Empty when `path` is absolute, spelt without "." or ".." steps or doubled slashes, and lies
// directly in one of `folders`.
std::string OutsideFolders(const std::string& path, const std::vector<std::string>& folders);

}  // namespace vz
