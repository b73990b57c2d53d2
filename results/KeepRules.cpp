/*
 * Picks the copy each group keeps by giving every file a score and leaving the lowest unchecked.
 * ScoreOf turns a rule into a pair of numbers, and ApplyKeepRule puts protection ahead of that
 * pair, finds the minimum in one pass and then sets all marks of the group anew.
 */
#include "results/KeepRules.h"

namespace vz {

namespace {

// What a user reads as the path's length: characters, not the bytes of their UTF-8 form.
std::int64_t CharacterCount(const std::string& bytes) {
    std::int64_t count = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped: "/é" is three bytes
    // but counts as 2.
    for (const char byte : bytes)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    return count;
}

// "/a" holds "/a/x" but not "/ab", nor "/a" itself.
bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == '/' || (path.size() > folder.size() && path[folder.size()] == '/');
}

std::int64_t FolderRank(const std::string& path, const std::vector<std::string>& folders) {
    // The first folder that matches wins, even if a later one is nested deeper.
    for (std::size_t rank = 0; rank < folders.size(); ++rank)
        if (IsUnder(path, folders[rank])) return static_cast<std::int64_t>(rank);
    return static_cast<std::int64_t>(folders.size());
}

}  // namespace

KeepScore ScoreOf(const ScanResult& result, std::size_t file, KeepRule rule,
                  const std::vector<std::string>& folders) {
    const FileStamp& stamp = result.files[file].stamp;
    switch (rule) {
        case KeepRule::First:
            return {0, 0};
        case KeepRule::Oldest:
            return {stamp.mtimeSec, stamp.mtimeNsec};
        case KeepRule::Newest:
            // Negated so that a later time scores lower.
            return {-stamp.mtimeSec, -stamp.mtimeNsec};
        case KeepRule::ShortestPath:
            return {CharacterCount(result.Path(file)), 0};
        case KeepRule::FolderOrder:
            return {FolderRank(result.Path(file), folders), 0};
    }
    return {};
}

void ApplyKeepRule(ScanResult& result, KeepRule rule, const std::vector<std::string>& folders) {
    // A protected copy stays whatever the rule says, so it is the one the group keeps.
    const auto rank = [&](std::uint32_t file) {
        return std::make_pair(result.Protected(file) ? 0 : 1, ScoreOf(result, file, rule, folders));
    };
    for (const ResultGroup& group : result.groups) {
        // Ranked before the loop, so a group must hold at least one file.
        std::uint32_t kept = group.begin;
        auto best = rank(kept);
        for (std::uint32_t i = group.begin + 1; i < group.end; ++i) {
            const auto score = rank(i);
            // A strict comparison leaves a tie with the earlier file.
            if (score < best) {
                best = score;
                kept = i;
            }
        }
        for (std::uint32_t i = group.begin; i < group.end; ++i)
            result.files[i].checked = i != kept && result.Checkable(i);
    }
}

}  // namespace vz
