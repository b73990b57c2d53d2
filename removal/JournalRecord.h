#pragma once
// A journal read back: its clean-up, each entry that reads whole, and why each other line was
// refused. A hand-edited or cut-short line is refused alone; a journal without its header is
// no journal.
#include <ctime>
#include <string>
#include <vector>

#include "removal/CleanupJournal.h"

namespace vz {

struct JournalRecord {
    std::string id;    // the file's name without ".journal"
    std::string path;  // of the journal file
    std::time_t when = 0;
    std::string what;  // an act word, or "undo"
    std::uint64_t seed = 0;
    std::vector<std::string> folders;  // every folder the clean-up wrote in
    std::vector<JournalEntry> entries;
    std::vector<JournalFolderEntry> emptiedFolders;  // in the order they were removed
    std::vector<std::string> refusedLines;           // "line N: why"
    std::string undoOf;                              // of an undo: the clean-up it undid
    long restored = 0, left = 0;                     // of an undo
    long foldersBack = 0;                            // of an undo
    std::string undoneBy;                            // of a clean-up since undone: the undo's id
    std::string error;                               // why the journal cannot be read at all
};

// False, with the reason, when `path` is no journal of ours.
bool ReadJournal(const std::string& path, JournalRecord& record, std::string& error);
// Every journal in `folder`, newest first; one that cannot be read says why in `error`.
std::vector<JournalRecord> ListJournals(const std::string& folder);
// One line of --history: id, when, what, how many files and bytes, undone or not.
std::string HistoryLine(const JournalRecord& record);

}  // namespace vz
