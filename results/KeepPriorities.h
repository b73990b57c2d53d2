#pragma once
// The priorities that decide which copy of a group stays: an ordered list of rules, each on or
// off, a protected copy always first and the full path in byte order always last. Written as
// the command line's --keep takes them ("newest,prefer:/Photos/") and saved as a list of
// such words, a switched-off one behind a '-'.
#include <string>
#include <vector>

namespace vz {

enum class PriorityRule {
    FolderOrder,   // under the folder higher in the folder list
    NotHidden,     // in no folder starting with '.' below the listed folder
    NoCopyMark,    // a name without a copy mark
    Oldest,        // modified earlier
    Newest,        // modified later
    ShortestPath,  // fewer characters
    Shallowest,    // fewer folders deep
    Prefer,        // the path contains the text
    Avoid,         // the path does not contain the text
    Path,          // full path in byte order; closes every list
};

struct KeepPriority {
    PriorityRule rule = PriorityRule::Path;
    std::string text;  // Prefer and Avoid only
    bool on = true;
    bool operator==(const KeepPriority& other) const {
        return rule == other.rule && text == other.text && on == other.on;
    }
};

using KeepPriorities = std::vector<KeepPriority>;

// The order a scan gives each group unless told otherwise: folder order, not hidden, no copy
// mark; the other rules follow switched off, so that a list people edit holds them all.
KeepPriorities DefaultKeepPriorities();

// "folder-order, not-hidden, ..., path", for a message that lists them.
std::string KeepRuleNames();

// One rule as the command line writes it: "oldest", "prefer:TEXT".
std::string RuleWord(const KeepPriority& priority);

// "RULE[,RULE]...", each on. False, with why in `error`, for an unknown rule, an empty
// prefer:/avoid: text, or a text holding a NUL or a newline.
bool ParseKeepPriorities(const std::string& text, KeepPriorities& priorities, std::string& error);

// The settings file's list; an entry that does not read is dropped, and no entry at all reads
// as the default.
std::vector<std::string> SavedPriorities(const KeepPriorities& priorities);
KeepPriorities PrioritiesFromSaved(const std::vector<std::string>& saved);

}  // namespace vz
