#pragma once
// The mounts this process sees, from /proc/self/mountinfo: enough to tell which mount holds a
// path and what an overlay mount is made of.
#include <string>
#include <string_view>
#include <vector>

namespace vz {

struct MountEntry {
    std::string root;        // the folder of its file system that the mount shows
    std::string mountPoint;  // absolute
    std::string fsType;
    std::vector<std::string> upperLayers;  // an overlay's upperdir; empty otherwise
    std::vector<std::string> lowerLayers;  // an overlay's lower and data-only folders, in order
};

// One line of mountinfo; false when it is not one.
bool ParseMountInfoLine(std::string_view line, MountEntry& entry);
std::vector<MountEntry> ReadMountTable();  // empty when it cannot be read

// The mount whose mount point is the longest folder prefix of `path`, or null.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path);

}  // namespace vz
