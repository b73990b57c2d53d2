#include "search/ScanFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>

#include "platform/DateTime.h"
#include "platform/FileIo.h"
#include "platform/FolderEntries.h"
#include "platform/FolderHandle.h"
#include "search/Rounding.h"

namespace vz {

namespace {

// The checksum of one file is the single place where any failure just means "no checksum".
std::optional<FileDigest> DigestQuietly(ReadOnlyFile& file, int& readError) {
    try {
        return DigestOpenFile(file, &readError);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The kind of an entry the listing left open; DT_UNKNOWN when it is gone already.
unsigned char TypeByStat(const FolderHandle& folder, const char* name) {
    struct stat st;
    if (::fstatat(folder.Fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    if (S_ISREG(st.st_mode)) return DT_REG;
    if (S_ISDIR(st.st_mode)) return DT_DIR;
    return DT_UNKNOWN;
}

// Errors that say the name is no longer a folder or file to read: it became a link or a
// FIFO after it was listed. Such a name is passed over as if listed so.
bool NoLongerReadable(int error) {
    return error == NotRegularFile || error == ELOOP || error == ENOTDIR;
}

template <typename Id>
class AncestorEntry {
public:
    AncestorEntry(std::vector<Id>& ancestors, const Id& folder) : ancestors_(ancestors) {
        ancestors_.push_back(folder);
    }
    AncestorEntry(const AncestorEntry&) = delete;
    AncestorEntry& operator=(const AncestorEntry&) = delete;
    ~AncestorEntry() { ancestors_.pop_back(); }

private:
    std::vector<Id>& ancestors_;
};

// Appends a name and '/' to the walk's path for as long as the sub-folder is walked.
class PathExtension {
public:
    PathExtension(std::string& path, const char* name) : path_(path), length_(path.size()) {
        path_ += name;
        path_ += '/';
    }
    PathExtension(const PathExtension&) = delete;
    PathExtension& operator=(const PathExtension&) = delete;
    ~PathExtension() { path_.resize(length_); }

private:
    std::string& path_;
    std::size_t length_;
};

}  // namespace

std::int64_t KilobytesRoundedHalfEven(std::int64_t bytes) {
    return DivideRoundedHalfEven<std::int64_t>(bytes, 1000);
}

void FolderWalker::ScanFolder(std::string path) {
    if (path.empty()) return;
    if (path.back() != '/') path += '/';
    // A listed folder may be a link; below it, nothing is followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        observer_.Skipped(path, errno);
        return;
    }
    const FolderHandle folder{UniqueFd(fd)};
    if (!observer_.ScanRunning()) return;
    path_ = std::move(path);
    WalkFolder(folder, 0);
}

void FolderWalker::WalkFolder(const FolderHandle& folder, std::size_t depth) {
    struct stat st;
    if (const int error = folder.StatSelf(st)) {
        observer_.Skipped(path_, error);
        return;
    }
    const FileId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (IsOwnAncestor(id)) return;
    AncestorEntry<FileId> inside(ancestors_, id);

    observer_.ShowFolder(path_);
    observer_.ProcessPendingEvents();
    FolderEntries entries(folder.Fd(), ListingBuffer(depth));
    RawEntry entry;
    while (entries.Next(entry)) {
        if (!observer_.ScanRunning()) return;
        ScanEntry(folder, entry, depth);
        observer_.ProcessPendingEvents();
    }
    if (entries.Error() != 0) observer_.Skipped(path_, entries.Error());
}

bool FolderWalker::IsOwnAncestor(const FileId& folder) const {
    return std::find(ancestors_.begin(), ancestors_.end(), folder) != ancestors_.end();
}

std::vector<char>& FolderWalker::ListingBuffer(std::size_t depth) {
    while (listings_.size() <= depth) listings_.emplace_back();
    return listings_[depth];
}

void FolderWalker::ScanEntry(const FolderHandle& folder, const RawEntry& entry, std::size_t depth) {
    const unsigned char type =
        entry.type == DT_UNKNOWN ? TypeByStat(folder, entry.name) : entry.type;
    switch (type) {
        case DT_DIR:
            // Also skips "." and "..", and version-control folders.
            if (entry.name[0] == '.') return;
            if (settings_.SubDir) ScanSubFolder(folder, entry.name, depth + 1);
            return;
        case DT_REG:
            ScanFile(folder, entry.name);
            return;
        default:  // links are never followed; FIFOs, sockets and devices are never opened
            return;
    }
}

void FolderWalker::ScanSubFolder(const FolderHandle& parent, const char* name, std::size_t depth) {
    const PathExtension extended(path_, name);
    if (depth > MaxFolderDepth) {
        observer_.Skipped(path_, FolderTooDeep);
        return;
    }
    FolderHandle folder;
    if (const int error = parent.OpenFolder(name, folder)) {
        if (!NoLongerReadable(error)) observer_.Skipped(path_, error);
        return;
    }
    if (observer_.ScanRunning()) WalkFolder(folder, depth);
}

void FolderWalker::ScanFile(const FolderHandle& folder, const char* name) {
    observer_.ShowFile(name);
    observer_.ProcessPendingEvents();
    ReadOnlyFile file;
    if (const int error = file.OpenAt(folder.Fd(), name)) {
        ReportUnopened(folder, name, error);
        return;
    }
    // Size and date come from the open file itself, so they are the facts of what is read.
    const FileStamp stamp = file.Stamp();
    const std::int32_t packedDate = PackedFromUnixTime(stamp.mtimeSec);
    if (Excluded(stamp.size, packedDate)) return;
    // A hard link, or a folder reached twice, must not show a file as its own duplicate.
    const FileId id{stamp.device, stamp.inode};
    if (seen_.count(id) != 0) return;

    int readError = 0;
    const std::optional<FileDigest> digest = DigestQuietly(file, readError);
    if (readError != 0) observer_.Skipped(path_ + name, readError);
    if (!digest) return;
    lists_.Append(path_ + name, *digest, packedDate);
    seen_.insert(id);
}

// Said only of a file the filters would have let through.
void FolderWalker::ReportUnopened(const FolderHandle& folder, const char* name, int error) {
    if (NoLongerReadable(error)) return;
    struct stat st;
    if (error != ENOENT && ::fstatat(folder.Fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) return;
        if (Excluded(static_cast<std::int64_t>(st.st_size),
                     PackedFromUnixTime(static_cast<std::int64_t>(st.st_mtim.tv_sec))))
            return;
    }
    observer_.Skipped(path_ + name, error);
}

bool FolderWalker::Excluded(std::int64_t size, std::int32_t packedDate) const {
    bool excluded = false;
    if (settings_.FileSize) {
        const std::int64_t kilobytes = KilobytesRoundedHalfEven(size);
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
