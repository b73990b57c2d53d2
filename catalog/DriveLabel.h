#pragma once
// The name a catalogue gives the drive a folder is on.
#include <string>

namespace vz {

// The file system's label, else its UUID (as /dev/disk/by-label and by-uuid name the device
// the folder is on), else the folder's path itself.
std::string DriveLabel(const std::string& folder);

}  // namespace vz
