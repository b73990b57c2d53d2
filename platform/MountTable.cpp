#include "platform/MountTable.h"

#include <fstream>

namespace vz {

namespace {

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes space, TAB, newline, backslash (and in overlay layers ':' and ',') as
// \ooo; a layer given with "\:" keeps the backslash before the character.
std::string Unescape(std::string_view text) {
    std::string plain;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\' && k + 3 < text.size() && IsOctal(text[k + 1]) &&
            IsOctal(text[k + 2]) && IsOctal(text[k + 3])) {
            plain += static_cast<char>((text[k + 1] - '0') * 64 + (text[k + 2] - '0') * 8 +
                                       (text[k + 3] - '0'));
            k += 3;
        } else if (text[k] == '\\' && k + 1 < text.size()) {
            plain += text[++k];
        } else {
            plain += text[k];
        }
    }
    return plain;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Layers joined by ':' ("::" before data-only ones); a colon inside a path is escaped.
void AddLayers(std::string_view list, std::vector<std::string>& layers) {
    std::size_t start = 0;
    for (std::size_t k = 0; k <= list.size(); ++k) {
        if (k < list.size() && list[k] == '\\') {
            ++k;
            continue;
        }
        if (k < list.size() && list[k] != ':') continue;
        if (k > start) layers.push_back(Unescape(list.substr(start, k - start)));
        start = k + 1;
    }
}

void ReadOverlayOptions(std::string_view superOptions, MountEntry& entry) {
    for (std::string_view option : Split(superOptions, ',')) {
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = option.substr(0, equals), value = option.substr(equals + 1);
        if (key == "upperdir") AddLayers(value, entry.upperLayers);
        if (key == "lowerdir" || key == "lowerdir+" || key == "datadir+")
            AddLayers(value, entry.lowerLayers);
    }
}

}  // namespace

bool ParseMountInfoLine(std::string_view line, MountEntry& entry) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    // ID, parent, device, root, mount point, options, optional fields up to "-", then the
    // file system type, the source and the file system's own options.
    const std::vector<std::string_view> fields = Split(line, ' ');
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 3 >= fields.size()) return false;
    entry = MountEntry{};
    entry.root = Unescape(fields[3]);
    entry.mountPoint = Unescape(fields[4]);
    entry.fsType = Unescape(fields[dash + 1]);
    if (entry.fsType == "overlay") ReadOverlayOptions(fields[dash + 3], entry);
    return !entry.mountPoint.empty() && entry.mountPoint[0] == '/';
}

std::vector<MountEntry> ReadMountTable() {
    std::vector<MountEntry> mounts;
    std::ifstream in("/proc/self/mountinfo");
    MountEntry entry;
    for (std::string line; std::getline(in, line);)
        if (ParseMountInfoLine(line, entry)) mounts.push_back(entry);
    return mounts;
}

const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        const std::string& point = mount.mountPoint;
        const bool holds =
            point == "/" || (path.compare(0, point.size(), point) == 0 &&
                             (path.size() == point.size() || path[point.size()] == '/'));
        // Later lines are mounted over earlier ones at the same point.
        if (holds && (best == nullptr || point.size() >= best->mountPoint.size())) best = &mount;
    }
    return best;
}

}  // namespace vz
