#pragma once
// Ways of looking at a result without changing what it found: the groups in another order,
// the groups whose paths hold a text, and marks set on every file under one folder.
#include <cstdint>
#include <string_view>
#include <vector>

#include "results/ScanResult.h"

namespace vz {

enum class GroupOrderKey { Name, Size, Date, Folder, SpaceToFree };

// What the group's copies take beyond the one that must stay: its size times the copies that
// could go, a protected copy being one that cannot.
std::int64_t SpaceToFree(const ScanResult& result, const ResultGroup& group);

// Size, date and space to free put the biggest and the newest first; names and folders go A
// to Z.
bool DescendingFirst(GroupOrderKey key);

// Orders the groups by the key of each group's first file; equal keys keep their order, each
// group's files keep theirs, and the shades alternate again. Returns where each file went.
std::vector<std::uint32_t> OrderGroups(ScanResult& result, GroupOrderKey key, bool descending);

// True when a path of the group holds `text`, ignoring the case of ASCII letters.
bool GroupMatches(const ScanResult& result, const ResultGroup& group, std::string_view text);

// folder: path bytes, with or without the final '/'; its sub-folders count as under it.
bool UnderFolder(const ScanResult& result, std::size_t file, std::string_view folder);

// Groups that checking every file under `folder` would leave with no unchecked copy; of the
// groups `shown` says yes to (by group), when it is not empty.
std::int64_t GroupsLosingEveryCopy(const ScanResult& result, std::string_view folder,
                                   const std::vector<bool>& shown = {});

// Checks every file under `folder` but the protected ones. With keepOne, a group that would lose
// every copy keeps its first file under the folder unchecked.
void CheckInFolder(ScanResult& result, std::string_view folder, bool keepOne);
void UncheckInFolder(ScanResult& result, std::string_view folder);

}  // namespace vz
