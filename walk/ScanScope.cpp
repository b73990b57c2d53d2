/*
 * Decides which folders and files a walk takes, by rules copied from the settings at construction.
 * The settings' own values are kept beside the resolved paths, so a change shows by plain
 * comparison. A sub-folder must match an excluded path exactly, while a listed folder is matched
 * by prefix because it may start deep inside one.
 */
#include "walk/ScanScope.h"

#include <algorithm>
#include <cstring>

#include "platform/DirListing.h"

namespace vz {

namespace {

// The walk meets folders under their real paths, so the excluded ones are compared so too;
// one that is gone is kept as written, in case it comes back during the scan.
std::string ComparablePath(const std::string& folder) {
    std::string path = RealFolderPath(folder).value_or(folder);
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

ScanScope::ScanScope(const ScanSettings& settings)
    : hidden_(settings.HiddenFolders),
      excludedAsSet_(settings.ExcludedFolders),
      namesAsSet_(settings.ExcludedNames),
      names_(settings.ExcludedNames) {
    for (const std::string& folder : settings.ExcludedFolders) {
        // An empty entry could become "/", a prefix of every absolute path, and leave out every
        // listed folder.
        if (!folder.empty()) excluded_.push_back(ComparablePath(folder));
    }
}

bool ScanScope::MadeFrom(const ScanSettings& settings) const {
    return hidden_ == settings.HiddenFolders && namesAsSet_ == settings.ExcludedNames &&
           excludedAsSet_ == settings.ExcludedFolders;
}

bool ScanScope::EntersFolder(const std::string& path, const char* name) const {
    if (name[0] == '.') {
        const bool selfOrParent = name[1] == '\0' || (name[1] == '.' && name[2] == '\0');
        if (selfOrParent || !hidden_) return false;
    }
    if (names_.Matches(name)) return false;
    if (excluded_.empty()) return true;
    const std::size_t nameLength = std::strlen(name);
    return std::none_of(excluded_.begin(), excluded_.end(), [&](const std::string& folder) {
        // The 1 is the closing slash: for path "/a/" and name "b" only an excluded "/a/b/", 3 + 1
        // + 1 characters, matches.
        return folder.size() == path.size() + nameLength + 1 && StartsWith(folder, path) &&
               folder.compare(path.size(), nameLength, name) == 0;
    });
}

bool ScanScope::LeavesOutListed(const std::string& path) const {
    // The closing slash keeps an excluded "/a/b/" from matching "/a/bc/".
    return std::any_of(excluded_.begin(), excluded_.end(),
                       [&](const std::string& folder) { return StartsWith(path, folder); });
}

}  // namespace vz
