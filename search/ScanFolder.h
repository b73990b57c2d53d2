#pragma once
// The walk over one listed folder: filters, checksums and candidate records.
#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "search/CandidateLists.h"
#include "search/ScanSettings.h"

namespace vz {

class FolderHandle;
class ReadOnlyFile;
struct RawEntry;

// Folders nested deeper than this are not walked: no path the system takes could name them,
// and the walk holds one handle per level.
constexpr std::size_t MaxFolderDepth = PATH_MAX / 2;

// Why a folder or file was left out: an errno value, or this for a folder past MaxFolderDepth.
constexpr int FolderTooDeep = -1;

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
};

// One scan: the candidate lists fill across every ScanFolder call. Settings are read afresh
// for every entry, so the caller may change them while the walk runs.
class FolderWalker {
public:
    FolderWalker(const ScanSettings& settings, CandidateLists& lists, ScanObserver& observer)
        : settings_(settings), lists_(lists), observer_(observer) {}

    void ScanFolder(std::string path);

private:
    using FileId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

    void WalkFolder(const FolderHandle& folder, std::size_t depth);
    void ScanEntry(const FolderHandle& folder, const RawEntry& entry, std::size_t depth);
    void ScanSubFolder(const FolderHandle& parent, const char* name, std::size_t depth);
    void ScanFile(const FolderHandle& folder, const char* name);
    void ReportUnopened(const FolderHandle& folder, const char* name, int error);
    bool Excluded(std::int64_t size, std::int32_t packedDate) const;
    bool IsOwnAncestor(const FileId& folder) const;
    std::vector<char>& ListingBuffer(std::size_t depth);

    const ScanSettings& settings_;
    CandidateLists& lists_;
    ScanObserver& observer_;
    std::set<FileId> seen_;
    // Folders being walked, outermost first; a bind mount of one of them inside itself would
    // otherwise repeat the walk without end.
    std::vector<FileId> ancestors_;
    std::string path_;                        // the folder being walked, ending with '/'
    std::deque<std::vector<char>> listings_;  // one buffer per depth, kept for the next folder
};

// Kilobytes of 1000 bytes, rounded half to even.
std::int64_t KilobytesRoundedHalfEven(std::int64_t bytes);

}  // namespace vz
