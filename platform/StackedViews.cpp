#include "platform/StackedViews.h"

#include <sys/vfs.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/DirListing.h"
#include "platform/MountTable.h"

namespace vz {

namespace {

constexpr decltype(statfs::f_type) OverlayMagic = 0x794c7630;
constexpr int MaxStackDepth = 8;
// With layers on several file systems an overlay puts the layer's number in the high bits
// of the inode numbers it reports; the real number stays below.
constexpr ino_t RealInodeBits = 0xffffffffu;

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool OnOverlay(const std::string& path) {
    struct statfs fs;
    return ::statfs(FolderOf(path).c_str(), &fs) == 0 && fs.f_type == OverlayMagic;
}

// Where `path` lies inside the file system `mount` shows, "" for its root.
std::string InsideMount(const MountEntry& mount, const std::string& path) {
    const std::string rest = mount.mountPoint == "/" ? path : path.substr(mount.mountPoint.size());
    return (mount.root == "/" ? "" : mount.root) + rest;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// Whether `other` is on the file system of one of the overlay's layers, or a layer cannot be
// looked at to tell.
bool OnALayerOf(const MountEntry& mount, const struct stat& other) {
    bool unknown = false;
    for (const auto* layers : {&mount.upperLayers, &mount.lowerLayers}) {
        for (const std::string& layer : *layers) {
            struct stat st;
            if (layer.empty() || layer[0] != '/' || ::stat(layer.c_str(), &st) != 0) {
                unknown = true;
            } else if (st.st_dev == other.st_dev) {
                return true;
            }
        }
    }
    return unknown;
}

bool ShowsThrough(const std::vector<MountEntry>& mounts, const std::string& viewPath,
                  const struct stat& view, const struct stat& other, int depth) {
    const MountEntry* mount = MountHolding(mounts, viewPath);
    if (mount == nullptr || mount->fsType != "overlay") return false;
    if ((view.st_ino & RealInodeBits) == (other.st_ino & RealInodeBits) &&
        OnALayerOf(*mount, other))
        return true;
    const std::string inside = InsideMount(*mount, viewPath);
    for (const auto* layers : {&mount->upperLayers, &mount->lowerLayers}) {
        for (const std::string& layer : *layers) {
            if (layer.empty() || layer[0] != '/') continue;
            // The layer's own path may hold links (container engines shorten theirs so).
            const std::string candidate = RealPath(layer + inside);
            struct stat st;
            if (candidate.empty() || ::lstat(candidate.c_str(), &st) != 0) continue;
            if (SameInode(st, other)) return true;
            if (depth > 0 && ShowsThrough(mounts, candidate, st, other, depth - 1)) return true;
        }
    }
    return false;
}

}  // namespace

bool OnOverlayFileSystem(const std::string& folder) {
    struct statfs fs;
    return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == OverlayMagic;
}

bool OneFileSeenTwice(const std::string& pathA, const struct stat& a, const std::string& pathB,
                      const struct stat& b) {
    if (SameInode(a, b)) return true;
    return OneFileSeenTwice(pathA, a, OnOverlay(pathA), pathB, b, OnOverlay(pathB));
}

bool OneFileSeenTwice(const std::string& pathA, const struct stat& a, bool overA,
                      const std::string& pathB, const struct stat& b, bool overB) {
    if (SameInode(a, b)) return true;
    if (!overA && !overB) return false;
    const std::vector<MountEntry> mounts = ReadMountTable();
    return (overA && ShowsThrough(mounts, pathA, a, b, MaxStackDepth)) ||
           (overB && ShowsThrough(mounts, pathB, b, a, MaxStackDepth));
}

}  // namespace vz
