/*
 * Turns keep priorities into words and back, with kRuleNames as the single table for both
 * directions. RuleOf reads one word and serves two callers: ParseKeepPriorities, which gives up at
 * the first bad word and passes on its error, and PrioritiesFromSaved, which skips bad entries.
 * RuleWord writes what RuleOf can read, and SavedPriorities adds the on or off mark.
 */
#include "results/KeepPriorities.h"

#include <optional>

namespace vz {

namespace {

struct RuleName {
    const char* word;
    PriorityRule rule;
};

// Prefer and Avoid end in ':' and take the text after it.
const RuleName kRuleNames[] = {
    {"folder-order", PriorityRule::FolderOrder},
    {"not-hidden", PriorityRule::NotHidden},
    {"no-copy-mark", PriorityRule::NoCopyMark},
    {"oldest", PriorityRule::Oldest},
    {"newest", PriorityRule::Newest},
    {"shortest-path", PriorityRule::ShortestPath},
    {"shallowest", PriorityRule::Shallowest},
    {"prefer:", PriorityRule::Prefer},
    {"avoid:", PriorityRule::Avoid},
    {"path", PriorityRule::Path},
};

bool TakesText(PriorityRule rule) {
    return rule == PriorityRule::Prefer || rule == PriorityRule::Avoid;
}

std::optional<KeepPriority> RuleOf(const std::string& word, std::string& error) {
    for (const RuleName& name : kRuleNames) {
        const std::string known = name.word;
        KeepPriority priority;
        priority.rule = name.rule;
        if (!TakesText(name.rule)) {
            if (word == known) return priority;
            continue;
        }
        // Matched by its beginning alone: "prefer:/Photos/" leaves "/Photos/" as the text.
        if (word.compare(0, known.size(), known) != 0) continue;
        priority.text = word.substr(known.size());
        if (priority.text.empty()) {
            error = "the keep rule " + known + " needs a TEXT the path holds, as in " + known +
                    "/Photos/";
            return std::nullopt;
        }
        // The NUL is added as a counted string because the literal "\0\n" would end at its first
        // byte and leave nothing to search for.
        if (priority.text.find_first_of(std::string(1, '\0') + "\n") != std::string::npos) {
            error = "the TEXT of the keep rule " + known + " may not hold a NUL or a newline";
            return std::nullopt;
        }
        return priority;
    }
    error = "unknown keep rule '" + word + "'; the rules are " + KeepRuleNames();
    return std::nullopt;
}

}  // namespace

KeepPriorities DefaultKeepPriorities() {
    KeepPriorities priorities;
    // The order of these two loops is the order of the list, with the rules that are on ahead of
    // those that are off.
    for (const PriorityRule rule :
         {PriorityRule::FolderOrder, PriorityRule::NotHidden, PriorityRule::NoCopyMark})
        priorities.push_back({rule, {}, true});
    for (const PriorityRule rule : {PriorityRule::Oldest, PriorityRule::Newest,
                                    PriorityRule::ShortestPath, PriorityRule::Shallowest})
        priorities.push_back({rule, {}, false});
    return priorities;
}

std::string KeepRuleNames() {
    std::string names;
    for (const RuleName& name : kRuleNames) {
        if (!names.empty()) names += ", ";
        names += name.word;
        if (TakesText(name.rule)) names += "TEXT";
    }
    return names;
}

std::string RuleWord(const KeepPriority& priority) {
    for (const RuleName& name : kRuleNames)
        if (name.rule == priority.rule) return name.word + priority.text;
    return {};
}

bool ParseKeepPriorities(const std::string& text, KeepPriorities& priorities, std::string& error) {
    // Filled apart from `priorities`, so the caller's list is unchanged when a word fails.
    KeepPriorities parsed;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        // At the last word `comma` is npos, and the length, larger than what remains, takes the
        // rest. An empty text or a trailing comma gives an empty word, which RuleOf refuses. A
        // comma also ends a prefer: or avoid: text: "prefer:a,b" reads as "prefer:a" and the
        // unknown rule "b".
        const std::string word = text.substr(from, comma - from);
        const std::optional<KeepPriority> priority = RuleOf(word, error);
        if (!priority) return false;
        parsed.push_back(*priority);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    priorities = std::move(parsed);
    return true;
}

std::vector<std::string> SavedPriorities(const KeepPriorities& priorities) {
    std::vector<std::string> saved;
    for (const KeepPriority& priority : priorities)
        saved.push_back((priority.on ? "" : "-") + RuleWord(priority));
    return saved;
}

KeepPriorities PrioritiesFromSaved(const std::vector<std::string>& saved) {
    KeepPriorities priorities;
    for (const std::string& entry : saved) {
        // No rule word starts with '-', so a leading one can only be the off mark: "-oldest" is
        // Oldest switched off.
        const bool on = entry.empty() || entry[0] != '-';
        std::string error;
        if (std::optional<KeepPriority> priority = RuleOf(on ? entry : entry.substr(1), error)) {
            priority->on = on;
            priorities.push_back(*priority);
        }
    }
    // A list whose rules are all switched off is not empty and is kept as it stands.
    return priorities.empty() ? DefaultKeepPriorities() : priorities;
}

}  // namespace vz
