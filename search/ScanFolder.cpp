#include "search/ScanFolder.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/DateTime.h"
#include "platform/DirListing.h"
#include "search/Rounding.h"

namespace vz {

namespace {

using FileId = std::pair<std::uint64_t, std::uint64_t>;

FileId IdOf(const FileStamp& stamp) {
    return {stamp.device, stamp.inode};
}

// The checksum of one file is the single place where any failure just means "no checksum".
std::optional<FileDigest> DigestQuietly(const std::string& path) {
    try {
        return DigestFile(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

class AncestorEntry {
public:
    AncestorEntry(std::vector<FileId>& ancestors, const FileStamp& folder) : ancestors_(ancestors) {
        ancestors_.push_back(IdOf(folder));
    }
    AncestorEntry(const AncestorEntry&) = delete;
    AncestorEntry& operator=(const AncestorEntry&) = delete;
    ~AncestorEntry() { ancestors_.pop_back(); }

private:
    std::vector<FileId>& ancestors_;
};

}  // namespace

std::int64_t KilobytesRoundedHalfEven(std::int64_t bytes) {
    return DivideRoundedHalfEven<std::int64_t>(bytes, 1000);
}

void FolderWalker::ScanFolder(std::string path) {
    if (path.empty()) return;
    if (path.back() != '/') path += '/';
    FileStamp folder;
    if (!StatFolder(path, folder) || !observer_.ScanRunning()) return;
    if (IsOwnAncestor(folder)) return;
    AncestorEntry inside(ancestors_, folder);

    observer_.ShowFolder(path);
    observer_.ProcessPendingEvents();
    DirListing listing;
    DirEntry entry;
    if (!listing.FindFirst(path, entry)) return;
    do {
        if (!observer_.ScanRunning()) return;
        ScanEntry(path, entry);
        observer_.ProcessPendingEvents();
    } while (listing.FindNext(entry));
}

bool FolderWalker::IsOwnAncestor(const FileStamp& folder) const {
    return std::find(ancestors_.begin(), ancestors_.end(), IdOf(folder)) != ancestors_.end();
}

void FolderWalker::ScanEntry(const std::string& path, const DirEntry& entry) {
    switch (entry.kind) {
        case EntryKind::Directory:
            // Also skips "." and "..", and version-control folders.
            if (entry.name[0] == '.') return;
            if (settings_.SubDir) ScanFolder(path + entry.name);
            return;
        case EntryKind::RegularFile:
            ScanFile(path, entry);
            return;
        case EntryKind::SymbolicLink:  // never followed: no endless walk, no deletion through it
        case EntryKind::Other:         // FIFOs, sockets, devices: opening one may block
            return;
    }
}

void FolderWalker::ScanFile(const std::string& path, const DirEntry& entry) {
    observer_.ShowFile(entry.name);
    observer_.ProcessPendingEvents();
    const std::int32_t packedDate = PackedFromUnixTime(entry.stamp.mtimeSec);
    if (Excluded(entry, packedDate)) return;
    // A hard link, or a folder reached twice, must not show a file as its own duplicate.
    const FileId id = IdOf(entry.stamp);
    if (seen_.count(id) != 0) return;

    std::string fullPath = path + entry.name;
    const std::optional<FileDigest> digest = DigestQuietly(fullPath);
    // A file replaced or written to since it was listed was filtered on stale facts.
    if (!digest || digest->stamp != entry.stamp) return;
    lists_.Append(fullPath, *digest, packedDate);
    seen_.insert(id);
}

bool FolderWalker::Excluded(const DirEntry& entry, std::int32_t packedDate) const {
    bool excluded = false;
    if (settings_.FileSize) {
        const std::int64_t kilobytes = KilobytesRoundedHalfEven(entry.stamp.size);
        if (settings_.SizeMin > 0 && kilobytes < settings_.SizeMin) excluded = true;
        if (settings_.SizeMax > 0 && kilobytes > settings_.SizeMax) excluded = true;
    }
    if (settings_.FileDate) {
        const DateTimeValue date = DateTimeFromPacked(packedDate);
        if (settings_.DateFrom > 0 && date < settings_.DateFrom) excluded = true;
        if (settings_.DateTo > 0 && date > settings_.DateTo) excluded = true;
    }
    return excluded;
}

}  // namespace vz
