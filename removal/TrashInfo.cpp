#include "removal/TrashInfo.h"

#include <cstring>

#include "platform/DateTime.h"

namespace vz {

namespace {

constexpr std::size_t MaxNameBytes = 255;
constexpr std::size_t InfoSuffixBytes = sizeof ".trashinfo" - 1;
constexpr std::size_t MaxEntryBytes = MaxNameBytes - InfoSuffixBytes;
// A longer tail after the last dot is part of the name, not a type a file manager goes by.
constexpr std::size_t MaxExtensionBytes = 16;

bool KeptAsIs(unsigned char c) {
    // strchr finds the terminator too, so a zero byte is ruled out first.
    return c != 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::strchr("-_.!~*'()/", c) != nullptr);
}

// Cuts at most `limit` bytes, backing off so no UTF-8 sequence is split.
std::string ShortenedTo(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end == 0 ? limit : end);
}

// Where the extension starts (its dot), or the name's end when it has none: a dot that starts
// the name marks a hidden file, and a dot that ends it has nothing after it.
std::size_t ExtensionStart(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return name.size();
    const std::size_t length = name.size() - dot;
    return length >= 2 && length <= MaxExtensionBytes ? dot : name.size();
}

std::string HexTag(std::uint32_t tag) {
    std::string hex = ".";
    for (int shift = 28; shift >= 0; shift -= 4) hex += "0123456789abcdef"[(tag >> shift) & 15];
    return hex;
}

}  // namespace

std::string PercentEncodePath(const std::string& raw) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptAsIs(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string TrashInfoText(const std::string& path, std::time_t deletionTime) {
    std::tm local{};
    LocalTime(deletionTime, local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + PercentEncodePath(path) + "\nDeletionDate=" + date + "\n";
}

std::string PathForTrashInfo(const std::string& topDir, const std::string& fullPath) {
    if (topDir.empty()) return fullPath;
    const std::string prefix = topDir == "/" ? topDir : topDir + "/";
    if (fullPath.compare(0, prefix.size(), prefix) != 0) return fullPath;
    return fullPath.substr(prefix.size());
}

std::string TrashEntryName(const std::string& name) {
    return ShortenedTo(name, MaxEntryBytes);
}

std::string TaggedTrashEntryName(const std::string& name, std::uint32_t tag) {
    const std::size_t split = ExtensionStart(name);
    const std::string suffix = HexTag(tag) + name.substr(split);
    return ShortenedTo(name.substr(0, split), MaxEntryBytes - suffix.size()) + suffix;
}

}  // namespace vz
