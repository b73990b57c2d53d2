#pragma once
// Whether two paths may show one file twice, so that removing either would remove both: one
// inode reached through two mounts (a bind mount shows the same device and inode), or a file
// and its view through an overlay mount whose layers hold it.
#include <sys/stat.h>

#include <string>

namespace vz {

// `a` and `b` are what stat reported for the absolute paths `pathA` and `pathB`. An overlay
// hides the file it shows behind its own device number, so a view is matched by the real
// inode number it still reports in its low bits, and by the file at the same place in each
// of its layers (upper and lower, through overlays stacked on overlays). Layers given as
// relative paths at mount time cannot be looked up.
bool OneFileSeenTwice(const std::string& pathA, const struct stat& a, const std::string& pathB,
                      const struct stat& b);

// The same where whether the folder of each lies on an overlay is known already.
bool OneFileSeenTwice(const std::string& pathA, const struct stat& a, bool overA,
                      const std::string& pathB, const struct stat& b, bool overB);

// Whether the folder lies on an overlay file system, which may show files of others.
bool OnOverlayFileSystem(const std::string& folder);

}  // namespace vz
