#pragma once
// The text side of a trash entry: the .trashinfo file a file manager reads to show and
// restore it, and the entry's name in the trash.
#include <cstdint>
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

// The entry's name in the trash: the file's own name, shortened when long so that the name
// with ".trashinfo" added still fits a folder entry.
std::string TrashEntryName(const std::string& name);

// The name to try when that one is taken: `tag` as eight hex digits before the extension
// ("IMG_0001.3f9a07c2.JPG"), or at the end of a name without one ("a.3f9a07c2"), shortened
// the same way.
std::string TaggedTrashEntryName(const std::string& name, std::uint32_t tag);

}  // namespace vz
