#pragma once
// The walk over one listed folder: filters, checksums and candidate records.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "search/CandidateLists.h"
#include "search/ScanSettings.h"

namespace vz {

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
};

// One scan: the candidate lists fill across every ScanFolder call. Settings are read afresh
// for every entry, so the caller may change them while the walk runs.
class FolderWalker {
public:
    FolderWalker(const ScanSettings& settings, CandidateLists& lists, ScanObserver& observer)
        : settings_(settings), lists_(lists), observer_(observer) {}

    void ScanFolder(std::string path);

private:
    void ScanEntry(const std::string& path, const DirEntry& entry);
    void ScanFile(const std::string& path, const DirEntry& entry);
    bool Excluded(const DirEntry& entry, std::int32_t packedDate) const;
    bool IsOwnAncestor(const FileStamp& folder) const;

    const ScanSettings& settings_;
    CandidateLists& lists_;
    ScanObserver& observer_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;  // device, inode
    // Folders being walked, outermost first; a bind mount of one of them inside itself would
    // otherwise repeat the walk without end.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ancestors_;
};

// Kilobytes of 1000 bytes, rounded half to even.
std::int64_t KilobytesRoundedHalfEven(std::int64_t bytes);

}  // namespace vz
