#pragma once
// The text side of a trash entry: the .trashinfo file a file manager reads to show and
// restore it, and the entry's name in the trash.
#include <ctime>
#include <string>

namespace vz {

// Keeps letters, digits, "-_.!~*'()" and "/"; every other byte becomes %XX, so names that
// are not UTF-8 survive the trip.
std::string PercentEncodePath(const std::string& raw);

// "[Trash Info]" with Path and DeletionDate (local time, to the second).
std::string TrashInfoText(const std::string& path, std::time_t deletionTime);

// The Path of an entry: absolute in the home trash (empty topDir), else relative to the
// top of the mount that holds the trash.
std::string PathForTrashInfo(const std::string& topDir, const std::string& fullPath);

// Candidate names in the trash: "name", then "name.2", "name.3"… Long names are shortened so
// that the name with ".trashinfo" added still fits a folder entry.
std::string TrashEntryName(const std::string& name, int attempt);

}  // namespace vz
