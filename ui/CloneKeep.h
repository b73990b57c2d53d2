#pragma once
// Keep rules: which copy of each duplicate group stays unchecked. No Qt here, so the choice
// can be tested on plain rows.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grouping/ListDuplicates.h"

namespace vz {

enum class KeepRule { Oldest, Newest, ShortestPath, FolderOrder };

// The lower score is kept.
using KeepScore = std::pair<std::int64_t, std::int64_t>;

// folders: the scan folders from the top of the list, as path bytes; a row under none of
// them comes after every row that is under one.
KeepScore ScoreOf(const ResultRow& row, KeepRule rule, const std::vector<std::string>& folders);

struct KeepCandidate {
    std::string_view group;  // rows with equal keys are one group
    KeepScore score;
};

// The check mark of every row: off for the lowest score of each group, the first such row
// when several tie; on for the others.
std::vector<bool> KeepMarks(const std::vector<KeepCandidate>& rows);

}  // namespace vz
