#pragma once
// What identifies a file between a scan and a removal, and the few facts asked of a path.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vz {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    // A file rewritten in place with its mtime put back still shows a new ctime.
    std::int64_t ctimeSec = 0;
    std::int64_t ctimeNsec = 0;
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && mtimeSec == o.mtimeSec &&
               mtimeNsec == o.mtimeNsec && ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

FileStamp StampOf(const struct stat& st);  // what a stat call reported

// Both follow links: a listed folder or the settings file may be one.
// The absolute path of a folder with every link, "." and ".." resolved; none when unreachable.
std::optional<std::string> RealFolderPath(const std::string& path);
bool FolderExists(const std::string& path);
// The folder part of a path, without the last '/': "/" for the root, "." when there is none.
std::string FolderOf(const std::string& path);
bool FileExists(const std::string& path);  // a regular file
// A folder's identity, following links; false when the path is not a folder.
bool StatFolder(const std::string& path, FileStamp& stamp);

}  // namespace vz
