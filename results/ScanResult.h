#pragma once
// The result of one scan: groups of files with the same content, each file with its mark.
// Built once by the grouping (or read back from a saved list); the window shows it, the tools
// write and read it, and removal takes its checked files. Texts for display are made only when
// a file is shown, so a million files take little more room than their paths.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DirListing.h"
#include "results/FolderProtection.h"

namespace vz {

struct ResultFile {
    FileStamp stamp;           // identity and stamp, as removal checks them again; size too
    std::string name;          // raw bytes, no '/'
    std::int32_t date = 0;     // packed local date and time, as shown
    std::uint32_t folder = 0;  // in ScanResult::folders
    std::uint32_t group = 0;   // in ScanResult::groups
    bool checked = false;
    // A copy a catalogue names, on a drive that may not be here: its folder is
    // LABEL:/original/folder/, and it is never acted on.
    bool catalogue = false;
};

struct ResultGroup {
    std::uint32_t checksum = 0;        // CRC-32 of the content
    std::uint32_t begin = 0, end = 0;  // its files
    std::uint8_t shade = 0;            // 0 or 1, alternating from group to group
    std::uint32_t Size() const { return end - begin; }
};

class ScanResult {
public:
    std::vector<ResultGroup> groups;
    std::vector<ResultFile> files;     // group after group
    std::vector<std::string> folders;  // each ends with '/'

    // Files added from now on are one new group.
    void StartGroup(std::uint32_t checksum);
    void AddFile(std::string_view folder, ResultFile file);

    // The folder's place in `folders`, added when new; and whether its files stay unchecked.
    std::uint32_t FolderIndex(std::string_view folder);
    bool FolderProtected(std::uint32_t folder) const { return folderProtected_[folder]; }

    std::string Path(std::size_t file) const;  // raw bytes
    const std::string& FolderOf(std::size_t file) const { return folders[files[file].folder]; }
    const ResultGroup& GroupOf(std::size_t file) const { return groups[files[file].group]; }

    // Files under these folders (their sub-folders too, /a/b not /a/bc) are never checked: the
    // ones already there are unchecked, the ones added later come unchecked. A folder is known
    // by what it is, so a file is under it whatever path the result names it by.
    void Protect(std::vector<FolderIdentity> protectedFolders);
    // Paths, links followed; a path that names no folder protects nothing.
    void Protect(const std::vector<std::string>& protectedFolders);
    bool Protected(std::size_t file) const { return folderProtected_[files[file].folder]; }
    // Neither protected nor a catalogue's copy, which names nothing here to act on.
    bool Checkable(std::size_t file) const { return !Protected(file) && !files[file].catalogue; }
    const std::vector<FolderIdentity>& ProtectedFolders() const { return protection_.Folders(); }
    bool Empty() const { return files.empty(); }

    // Drops the files at `ascending` and every group left empty; the rest keep their order,
    // marks and shades.
    void RemoveFiles(const std::vector<std::size_t>& ascending);
    // The shades alternate again from the first group.
    void AlternateShades();
    // Gives the memory back, not just the files.
    void Clear();

private:
    std::unordered_map<std::string, std::uint32_t> folderAt_;
    FolderProtection protection_;
    std::vector<bool> folderProtected_;  // by folder
};

}  // namespace vz
