#pragma once
// The walk over one listed folder: filters, checksums and candidate records.
#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "walk/CandidateLists.h"
#include "walk/FileSink.h"
#include "walk/ScanScope.h"
#include "walk/ScanSettings.h"
#include "walk/SeenFiles.h"

namespace vz {

class FolderEntries;
class FolderHandle;
struct RawEntry;

// Folders nested deeper than this are not walked: no path the system takes could name them,
// and the walk holds one handle per level.
constexpr std::size_t MaxFolderDepth = PATH_MAX / 2;
// The open files a walk to MaxFolderDepth may need: a handle per level, and the usual limit
// for all the rest.
constexpr std::size_t OpenFilesForAWalk = MaxFolderDepth + 1024;

// Why a folder or file was left out: an errno value, or one of these.
constexpr int FolderTooDeep = -1;         // a folder past MaxFolderDepth
constexpr int FileChangedWhileRead = -2;  // its size, dates or identity moved under the scan
// The reason as people read it.
std::string SkipReasonText(int error);

// Where the size-first search is, for the window's status: files whose size repeats are read,
// `bytesDone` of `bytesTotal` so far.
struct CompareProgress {
    std::size_t files = 0;
    std::uint64_t bytesDone = 0, bytesTotal = 0;
};

// How the walk talks to its owner: the window shows progress and may cancel; the headless
// tool and the tests plug in their own.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    virtual void ShowFolder(const std::string& path) = 0;
    virtual void ShowFile(const std::string& name) = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual bool ScanRunning() = 0;
    // A listed folder that is gone or is not a folder; the walk goes on with the next one.
    virtual void FolderMissing(const std::string& path) { static_cast<void>(path); }
    // A folder (its path ends with '/') or file that could not be opened or read; the walk
    // goes on without it.
    virtual void Skipped(const std::string& path, int error) {
        static_cast<void>(path);
        static_cast<void>(error);
    }
    // What the scan goes on without, such as a checksum cache it could not use; said once.
    virtual void Warning(const std::string& text) { static_cast<void>(text); }
    // Several times a second while files are compared (not in the every-file mode), followed
    // by ProcessPendingEvents.
    virtual void ShowComparing(const CompareProgress& progress) { static_cast<void>(progress); }
};

// What the walk does with a file that passes the filters: read it whole at once (the
// every-file mode), or only record its size and dates from a stat of its name for the
// stages that read just what can be a duplicate.
enum class WalkMode { ReadEveryFile, ListOnly };

// One scan: the candidate lists fill across every ScanFolder call. Settings are read afresh
// for every entry, so the caller may change them while the walk runs. The every-file mode
// hands each file to `sink`, which opens and reads it, perhaps on other threads while the walk
// goes on; a walk that only lists records each file's stat itself, and without a sink reads
// nothing ahead.
class FolderWalker {
public:
    FolderWalker(const ScanSettings& settings, CandidateLists& lists, ScanObserver& observer,
                 FileSink* sink = nullptr, WalkMode mode = WalkMode::ReadEveryFile);
    ~FolderWalker();
    FolderWalker(const FolderWalker&) = delete;
    FolderWalker& operator=(const FolderWalker&) = delete;

    void ScanFolder(std::string path);

private:
    using FileId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
    using SharedFolder = std::shared_ptr<const FolderHandle>;
    struct Upcoming;

    void WalkFolder(const SharedFolder& folder, std::size_t depth);
    void ListAhead(const SharedFolder& folder, FolderEntries& entries, bool& more,
                   std::deque<Upcoming>& upcoming);
    void QueueAhead(const SharedFolder& folder, std::deque<Upcoming>& upcoming);
    void ScanEntry(const SharedFolder& folder, Upcoming& entry, std::deque<Upcoming>& upcoming,
                   std::size_t depth);
    void ScanSubFolder(const FolderHandle& parent, const std::string& name, std::size_t depth);
    void ScanFile(const SharedFolder& folder, Upcoming& entry, std::deque<Upcoming>& upcoming);
    void ListFolder(const SharedFolder& folder, FolderEntries& entries, std::size_t depth);
    std::size_t TakeAsListed(const SharedFolder& folder, FolderEntries& entries, std::size_t depth);
    std::size_t ListAheadThenTake(const SharedFolder& folder, FolderEntries& entries,
                                  std::size_t depth);
    void TakeListed(const SharedFolder& folder, Upcoming& entry, std::size_t depth);
    void ListFile(const FolderHandle& folder, const std::string& name);
    static Upcoming Listed(const FolderHandle& folder, const RawEntry& raw);
    void ReportUnopened(const FolderHandle& folder, const std::string& name, int error);
    bool IsOwnAncestor(const FileId& folder) const;
    void Tally(const Upcoming& entry);
    void LeaveOut();
    void NoteEmpty(const std::string& name, std::int32_t packedDate);
    const ScanScope& Scope();
    std::vector<char>& ListingBuffer(std::size_t depth);

    const ScanSettings& settings_;
    CandidateLists& lists_;
    ScanObserver& observer_;
    SeenFiles seen_;
    ScanScope scope_;  // made again when the settings change during the walk
    // Folders being walked, outermost first; a bind mount of one of them inside itself would
    // otherwise repeat the walk without end.
    std::vector<FileId> ancestors_;
    std::string path_;                        // the folder being walked, ending with '/'
    std::deque<std::vector<char>> listings_;  // one buffer per depth, kept for the next folder
    FileSink* sink_;
    FolderWriters writers_ = FolderWriters::Others;  // of the folder being walked
    WalkMode mode_;
    std::size_t jobsOut_ = 0;      // read ahead and not yet reached by the walk
    std::vector<FileJob*> later_;  // the jobs after the file reached, kept for the next file
    std::size_t censusAt_ = 0;     // the census entry of the folder being walked
};

}  // namespace vz
