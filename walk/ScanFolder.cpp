#include "walk/ScanFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/DateTime.h"
#include "platform/FileIo.h"
#include "platform/FolderEntries.h"
#include "platform/FolderHandle.h"
#include "platform/UserPaths.h"

namespace vz {

namespace {

// Files queued ahead of the walk, at most: enough to keep several reads in flight.
constexpr std::size_t FilesAhead = 32;

// The kind of an entry the listing left open; DT_UNKNOWN when it is gone already.
unsigned char TypeByStat(const FolderHandle& folder, const char* name) {
    struct stat st;
    if (folder.Stat(name, st) != 0) return DT_UNKNOWN;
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

// Gives a value for as long as a folder is walked, and the one before it back after.
template <typename T>
class Restored {
public:
    Restored(T& value, T now) : value_(value), before_(value) { value_ = now; }
    Restored(const Restored&) = delete;
    Restored& operator=(const Restored&) = delete;
    ~Restored() { value_ = before_; }

private:
    T& value_;
    T before_;
};

// Appends a name and '/' to the walk's path for as long as the sub-folder is walked.
class PathExtension {
public:
    PathExtension(std::string& path, const std::string& name) : path_(path), length_(path.size()) {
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

std::string SkipReasonText(int error) {
    switch (error) {
        case FolderTooDeep:
            return "folder nested too deep";
        case FileChangedWhileRead:
            return "changed while it was read";
        default:
            return std::strerror(error);
    }
}

// One entry of a folder, listed ahead of the walk.
struct FolderWalker::Upcoming {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    std::shared_ptr<FileJob> job;  // for a file, once read ahead
};

FolderWalker::FolderWalker(const ScanSettings& settings, CandidateLists& lists,
                           ScanObserver& observer, FileSink* sink, WalkMode mode)
    : settings_(settings),
      lists_(lists),
      observer_(observer),
      seen_(lists),
      scope_(settings),
      sink_(sink),
      mode_(mode) {
    if (mode_ == WalkMode::ReadEveryFile && sink_ == nullptr)
        throw std::invalid_argument("the every-file walk needs a sink that reads its files");
}

FolderWalker::~FolderWalker() = default;

void FolderWalker::ScanFolder(std::string path) {
    if (path.empty()) return;
    if (path.back() != '/') path += '/';
    // A listed folder may be a link; below it, nothing is followed.
    FolderHandle opened;
    if (const int error = OpenFolderFollowingLinks(path, opened)) {
        observer_.Skipped(path, error);
        return;
    }
    const auto folder = std::make_shared<const FolderHandle>(std::move(opened));
    if (!observer_.ScanRunning() || Scope().LeavesOutListed(path)) return;
    path_ = std::move(path);
    WalkFolder(folder, 0);
}

void FolderWalker::WalkFolder(const SharedFolder& folder, std::size_t depth) {
    const Restored<std::size_t> counted(
        censusAt_, lists_.census != nullptr ? lists_.census->Open(path_) : censusAt_);
    struct stat st;
    if (const int error = folder->StatSelf(st)) {
        LeaveOut();
        observer_.Skipped(path_, error);
        return;
    }
    const FileId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (IsOwnAncestor(id)) {
        LeaveOut();
        return;
    }
    AncestorEntry<FileId> inside(ancestors_, id);
    const Restored<FolderWriters> writers(writers_, WritersOf(st));

    observer_.ShowFolder(path_);
    observer_.ProcessPendingEvents();
    FolderEntries entries(folder->Fd(), ListingBuffer(depth));
    if (mode_ == WalkMode::ListOnly) {
        ListFolder(folder, entries, depth);
        return;
    }
    std::deque<Upcoming> upcoming;
    bool more = true;
    for (;;) {
        ListAhead(folder, entries, more, upcoming);
        if (upcoming.empty()) break;
        if (!observer_.ScanRunning()) {
            jobsOut_ -= static_cast<std::size_t>(std::count_if(
                upcoming.begin(), upcoming.end(), [](const Upcoming& u) { return u.job; }));
            return;
        }
        Upcoming entry = std::move(upcoming.front());
        upcoming.pop_front();
        ScanEntry(folder, entry, upcoming, depth);
        observer_.ProcessPendingEvents();
    }
    if (entries.Error() != 0) {
        LeaveOut();
        observer_.Skipped(path_, entries.Error());
    }
}

// Keeps up to FilesAhead entries listed, and the files among them read ahead while the sink
// has room: one handle and one name per file read ahead.
void FolderWalker::ListAhead(const SharedFolder& folder, FolderEntries& entries, bool& more,
                             std::deque<Upcoming>& upcoming) {
    const std::size_t ahead = sink_->ReadsAhead() ? FilesAhead : 1;
    const bool warm = sink_->Cold() && settings_.SubDir;
    std::vector<std::string> subFolders;
    RawEntry raw;
    while (more && upcoming.size() < ahead) {
        if (!entries.Next(raw)) {
            more = false;
            break;
        }
        Upcoming entry = Listed(*folder, raw);
        Tally(entry);
        if (entry.type == DT_REG && !Scope().TakesFile(raw.name)) continue;
        if (warm && entry.type == DT_DIR && Scope().EntersFolder(path_, raw.name))
            subFolders.push_back(entry.name);
        upcoming.push_back(std::move(entry));
    }
    if (!sink_->ReadsAhead()) return;
    QueueAhead(folder, upcoming);
    sink_->WarmFolders(folder, subFolders);
}

FolderWalker::Upcoming FolderWalker::Listed(const FolderHandle& folder, const RawEntry& raw) {
    Upcoming entry;
    entry.name = raw.name;
    entry.type = raw.type == DT_UNKNOWN ? TypeByStat(folder, raw.name) : raw.type;
    return entry;
}

void FolderWalker::QueueAhead(const SharedFolder& folder, std::deque<Upcoming>& upcoming) {
    std::vector<Upcoming*> files;
    std::vector<std::string> names;
    for (Upcoming& entry : upcoming) {
        if (jobsOut_ + files.size() >= FilesAhead) break;
        if (entry.type != DT_REG || entry.job) continue;
        files.push_back(&entry);
        names.push_back(entry.name);
    }
    if (files.empty()) return;
    std::vector<std::shared_ptr<FileJob>> jobs =
        sink_->ReadAhead(folder, names, settings_, writers_);
    for (std::size_t k = 0; k < files.size(); ++k) files[k]->job = std::move(jobs[k]);
    jobsOut_ += files.size();
}

const ScanScope& FolderWalker::Scope() {
    if (!scope_.MadeFrom(settings_)) scope_ = ScanScope(settings_);
    return scope_;
}

// The census sees every entry once, taken or not.
void FolderWalker::Tally(const Upcoming& entry) {
    if (lists_.census == nullptr) return;
    CensusFolder& counted = lists_.census->folders[censusAt_];
    if (entry.type == DT_REG) {
        ++counted.files;
    } else if (entry.type == DT_DIR) {
        if (entry.name == "." || entry.name == "..") return;
        if (!settings_.SubDir || !Scope().EntersFolder(path_, entry.name.c_str()))
            counted.whole = false;
    } else {
        counted.whole = false;  // a link, FIFO, device, or an entry gone since it was listed
    }
}

void FolderWalker::LeaveOut() {
    if (lists_.census != nullptr) lists_.census->folders[censusAt_].whole = false;
}

// An empty file is left out of the records, yet is a folder's content.
void FolderWalker::NoteEmpty(const std::string& name, std::int32_t packedDate) {
    if (lists_.census != nullptr && !Excluded(settings_, 0, packedDate))
        lists_.census->folders[censusAt_].emptyFiles.push_back(name);
}

bool FolderWalker::IsOwnAncestor(const FileId& folder) const {
    return std::find(ancestors_.begin(), ancestors_.end(), folder) != ancestors_.end();
}

std::vector<char>& FolderWalker::ListingBuffer(std::size_t depth) {
    while (listings_.size() <= depth) listings_.emplace_back();
    return listings_[depth];
}

void FolderWalker::ScanEntry(const SharedFolder& folder, Upcoming& entry,
                             std::deque<Upcoming>& upcoming, std::size_t depth) {
    switch (entry.type) {
        case DT_DIR:
            // Also skips "." and "..", and hidden folders such as version-control ones.
            if (settings_.SubDir && Scope().EntersFolder(path_, entry.name.c_str()))
                ScanSubFolder(*folder, entry.name, depth + 1);
            return;
        case DT_REG:  // the listing takes its own files
            ScanFile(folder, entry, upcoming);
            return;
        default:  // links are never followed; FIFOs, sockets and devices are never opened
            return;
    }
}

void FolderWalker::ScanSubFolder(const FolderHandle& parent, const std::string& name,
                                 std::size_t depth) {
    const PathExtension extended(path_, name);
    if (depth > MaxFolderDepth) {
        LeaveOut();
        observer_.Skipped(path_, FolderTooDeep);
        return;
    }
    FolderHandle folder;
    if (const int error = parent.OpenFolder(name, folder)) {
        LeaveOut();
        if (!NoLongerReadable(error)) observer_.Skipped(path_, error);
        return;
    }
    if (observer_.ScanRunning())
        WalkFolder(std::make_shared<const FolderHandle>(std::move(folder)), depth);
}

void FolderWalker::ScanFile(const SharedFolder& folder, Upcoming& entry,
                            std::deque<Upcoming>& upcoming) {
    observer_.ShowFile(entry.name);
    observer_.ProcessPendingEvents();
    if (entry.job) --jobsOut_;
    later_.clear();
    for (const Upcoming& next : upcoming) {
        if (next.job) later_.push_back(next.job.get());
    }
    const OpenedFile opened =
        sink_->Reach(std::move(entry.job), folder, entry.name, settings_, writers_, later_);
    if (opened.error != 0) {
        sink_->LeaveReached();
        ReportUnopened(*folder, entry.name, opened.error);
        return;
    }
    const FileStamp& stamp = opened.stamp;
    const std::int32_t packedDate = PackedFromUnixTime(stamp.mtimeSec);
    if (stamp.size == 0) NoteEmpty(entry.name, packedDate);
    // A hard link, or a folder reached twice, must not show a file as its own duplicate.
    if (Excluded(settings_, stamp.size, packedDate) || seen_.Contains(stamp.device, stamp.inode)) {
        sink_->LeaveReached();
        return;
    }
    int readError = 0;
    // Cancel during a large file leaves it out rather than wait for its end.
    const bool recorded = sink_->RecordReached(lists_, path_, entry.name, readError, [this] {
        observer_.ProcessPendingEvents();
        return observer_.ScanRunning();
    });
    if (readError != 0) observer_.Skipped(path_ + entry.name, readError);
    if (!recorded) {
        // Read through without an error, yet no checksums: the file changed while it was read
        // (unless Cancel stopped a large one).
        if (readError == 0 && stamp.size > 0 && observer_.ScanRunning())
            observer_.Skipped(path_ + entry.name, FileChangedWhileRead);
        return;
    }
    seen_.Insert(lists_.Count() - 1);
}

// Said only of a file the filters would have let through.
void FolderWalker::ReportUnopened(const FolderHandle& folder, const std::string& name, int error) {
    if (NoLongerReadable(error)) return;
    struct stat st;
    if (error != ENOENT && folder.Stat(name, st) == 0) {
        if (!S_ISREG(st.st_mode)) return;
        if (Excluded(settings_, static_cast<std::int64_t>(st.st_size),
                     PackedFromUnixTime(static_cast<std::int64_t>(st.st_mtim.tv_sec))))
            return;
    }
    observer_.Skipped(path_ + name, error);
}

}  // namespace vz

namespace vz {

// On a cold cache the whole folder is listed before its entries are taken in listing order,
// so that its sub-folders and the stats of its files are read ahead on other threads; on a
// warm one each entry is taken as it is listed.
void FolderWalker::ListFolder(const SharedFolder& folder, FolderEntries& entries,
                              std::size_t depth) {
    const bool cold = sink_ != nullptr && sink_->Cold();
    const std::size_t count =
        cold ? ListAheadThenTake(folder, entries, depth) : TakeAsListed(folder, entries, depth);
    if (sink_ != nullptr) sink_->CountListed(count);
    if (entries.Error() != 0) {
        LeaveOut();
        observer_.Skipped(path_, entries.Error());
    }
}

std::size_t FolderWalker::TakeAsListed(const SharedFolder& folder, FolderEntries& entries,
                                       std::size_t depth) {
    std::size_t count = 0;
    RawEntry raw;
    while (entries.Next(raw)) {
        ++count;
        Upcoming entry = Listed(*folder, raw);  // a sub-folder lists into a buffer of its own
        Tally(entry);
        if (!observer_.ScanRunning()) break;
        TakeListed(folder, entry, depth);
    }
    return count;
}

std::size_t FolderWalker::ListAheadThenTake(const SharedFolder& folder, FolderEntries& entries,
                                            std::size_t depth) {
    std::vector<Upcoming> listed;
    std::vector<std::string> files, subFolders;
    RawEntry raw;
    while (entries.Next(raw)) {
        Upcoming entry = Listed(*folder, raw);
        Tally(entry);
        if (entry.type == DT_REG) {
            if (!Scope().TakesFile(raw.name)) continue;
            files.push_back(entry.name);
        }
        if (entry.type == DT_DIR && settings_.SubDir && Scope().EntersFolder(path_, raw.name))
            subFolders.push_back(entry.name);
        listed.push_back(std::move(entry));
    }
    sink_->WarmFolders(folder, subFolders);
    sink_->WarmEntries(folder, std::move(files));
    for (Upcoming& entry : listed) {
        if (!observer_.ScanRunning()) break;
        TakeListed(folder, entry, depth);
    }
    return listed.size();
}

// One entry in listing order: a file's stat, or a sub-folder's walk.
void FolderWalker::TakeListed(const SharedFolder& folder, Upcoming& entry, std::size_t depth) {
    if (entry.type == DT_REG) {
        if (Scope().TakesFile(entry.name.c_str())) ListFile(*folder, entry.name);
    } else {
        std::deque<Upcoming> none;  // nothing is read ahead while listing
        ScanEntry(folder, entry, none, depth);
    }
    observer_.ProcessPendingEvents();
}

// Nothing is opened: a file whose size no other file has is never read at all.
void FolderWalker::ListFile(const FolderHandle& folder, const std::string& name) {
    observer_.ShowFile(name);
    observer_.ProcessPendingEvents();
    struct stat st;
    const int error = folder.Stat(name, st);
    if (error != 0) {
        if (error != ENOENT) observer_.Skipped(path_ + name, error);
        return;
    }
    if (!S_ISREG(st.st_mode)) return;  // became something else since it was listed
    const FileStamp stamp = StampOf(st);
    const std::int32_t packedDate = PackedFromUnixTime(stamp.mtimeSec);
    if (stamp.size == 0) NoteEmpty(name, packedDate);
    if (stamp.size == 0 || Excluded(settings_, stamp.size, packedDate)) return;
    // A file reached twice is told by its identity among the files of its size, later.
    lists_.Append(path_, name, stamp);
}

}  // namespace vz
