#pragma once
// Which sub-folders and files the walk takes, beside the size and date filters: hidden
// folders, excluded folders and excluded names, made once from the settings.
#include <string>
#include <vector>

#include "walk/NamePatterns.h"
#include "walk/ScanSettings.h"

namespace vz {

class ScanScope {
public:
    explicit ScanScope(const ScanSettings& settings);

    // Whether the settings still say what this scope was made from.
    bool MadeFrom(const ScanSettings& settings) const;
    // A sub-folder `name` of the folder `path` (which ends with '/').
    bool EntersFolder(const std::string& path, const char* name) const;
    bool TakesFile(const char* name) const { return !names_.Matches(name); }
    // A listed folder (a real path ending with '/') that is, or lies in, an excluded folder.
    bool LeavesOutListed(const std::string& path) const;

private:
    bool hidden_;
    std::vector<std::string> excludedAsSet_;  // as the settings hold them
    std::string namesAsSet_;
    NamePatterns names_;
    std::vector<std::string> excluded_;  // real paths, each ending with '/'
};

}  // namespace vz
