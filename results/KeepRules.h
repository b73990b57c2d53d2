#pragma once
// Keep rules: which copy of each group stays unchecked, chosen by age, path length or the
// order of the scan folders, the way other finders' reference folders work.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

enum class KeepRule { First, Oldest, Newest, ShortestPath, FolderOrder };

// The lower score is kept.
using KeepScore = std::pair<std::int64_t, std::int64_t>;

// folders: the scan folders from the top of the list, as path bytes; a file under none of
// them comes after every file that is under one.
KeepScore ScoreOf(const ScanResult& result, std::size_t file, KeepRule rule,
                  const std::vector<std::string>& folders);

// Unchecks the lowest score of each group, the first such file when several tie, and checks
// the others. A protected copy is kept before any other, and is never checked.
void ApplyKeepRule(ScanResult& result, KeepRule rule, const std::vector<std::string>& folders = {});

}  // namespace vz
