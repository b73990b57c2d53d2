#pragma once
// What the walk found in each folder it walked, beside the files it listed: how many regular
// files there are, whether anything else is there, and which files are empty. Folder groups
// need it to tell a folder whose every file was listed from one the filters left files out
// of; the walk fills it only when asked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct CensusFolder {
    std::string path;                     // ends with '/'
    std::uint32_t files = 0;              // regular files directly in it, listed or not
    bool whole = true;                    // nothing in it but such files and walked sub-folders
    std::vector<std::string> emptyFiles;  // names, directly in it
};

struct FolderCensus {
    std::vector<CensusFolder> folders;  // in the order walked; a folder reached twice, twice

    std::size_t Open(const std::string& path) {
        folders.push_back(CensusFolder{path, 0, true, {}});
        return folders.size() - 1;
    }
};

}  // namespace vz
