#pragma once
// The reading stages of the size-first search: the ends of larger files first, then whole
// files, several reads in flight, in the order of the files on the disk.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cache/ChecksumCache.h"
#include "compare/CandidateSets.h"
#include "compare/ParallelReads.h"
#include "compare/ProofClasses.h"
#include "compare/RecordedFile.h"
#include "reading/ContentComparison.h"
#include "reading/FileDigest.h"
#include "walk/CandidateLists.h"
#include "walk/ScanFolder.h"

namespace vz {

// Files up to this size are read whole at once: reading a block first would cost as much.
constexpr std::int64_t ReadWholeMaxSize = KeyedHashMaxSize;
constexpr std::int64_t EndBlockSize = 4096;
// From this size the last block is read too: it costs one read where a whole read is long.
constexpr std::int64_t LastBlockMinSize = 256 * 1024;
// Files of a set read alongside its first file in one go, at most (see Lockstep.h).
constexpr std::size_t FilesAlongside = 7;

class FileComparer {
public:
    FileComparer(CandidateLists& lists, ScanObserver& observer, FileOpener& opener, bool startCold);

    // What `cache` holds of the files of `sets` is taken from it rather than read, and what
    // is read is kept in it.
    void UseCache(ChecksumCache& cache, const std::vector<CandidateSet>& sets);

    // Splits the sets of files larger than ReadWholeMaxSize by their first block (and last,
    // from LastBlockMinSize). False when Cancel stopped it.
    bool CompareEnds(std::vector<CandidateSet>& sets);
    // Reads every file of the sets whole and gives its record the checksums; above
    // KeyedHashMaxSize each file is read alongside its set's first and compared byte for byte,
    // and those that differ go into `classes` of their own. Returns the records so read,
    // ascending, of the sets whose every file was read; false in `complete` when Cancel
    // stopped it.
    std::vector<std::uint32_t> ReadWhole(const std::vector<CandidateSet>& sets,
                                         ProofClasses& classes, bool& complete);
    // Compares byte for byte, with the first of them, each file larger than KeyedHashMaxSize
    // that shares size and checksums with others among `records` (which carry checksums). Files
    // that differ go into classes of their own. False when Cancel stopped it: then every file
    // of an unfinished group is excluded.
    bool ProveContents(const std::vector<std::uint32_t>& records, ProofClasses& classes);

private:
    // A few bytes each: a tree of small files that all share sizes holds one per file.
    struct Task {
        std::uint32_t record = 0, set = 0, member = 0;
    };
    enum class Outcome : unsigned char { NotRead, Read, Failed };
    struct Result {
        Outcome outcome = Outcome::NotRead;
        bool apart = false;  // read, and its bytes differ from its set's first file
        int error = 0;
    };
    using SetResults = std::vector<std::vector<Result>>;  // per set, per member

    // With `alongside`, files above KeyedHashMaxSize are read in units (see FilesAlongside).
    // Members `skip` says are answered already get no task.
    using Skip = std::function<bool(std::size_t set, std::size_t member)>;
    std::vector<Task> TasksInDiskOrder(const std::vector<CandidateSet>& sets, std::int64_t minSize,
                                       bool alongside, const Skip& skip = nullptr) const;
    void ReadEnds(const Task& task, Result& result, std::uint64_t& key);
    void ReadOne(std::uint32_t record, Result& result);
    void ReadUnit(const Task& task, const CandidateSet& set, std::vector<Result>& results);
    std::uint64_t UnitBytes(const Task& task, const CandidateSet& set) const;
    std::vector<std::uint32_t> Finish(const std::vector<CandidateSet>& sets,
                                      const SetResults& results, ProofClasses& classes);
    void ReportFailures(const std::vector<Task>& tasks, const std::vector<Result>& results);
    void ReportFailures(std::vector<std::pair<std::uint32_t, int>> failed);
    std::vector<CandidateSet> SameChecksums(const std::vector<std::uint32_t>& records) const;
    // Failed: `error` says why when `record` is to blame, `withError` when `with` is.
    Comparison Compare(std::uint32_t record, std::uint32_t with, int& error, int& withError);
    std::vector<CandidateSet> ProveGroups(const std::vector<CandidateSet>& groups,
                                          ProofClasses& classes, bool& complete);
    void ClassifyDiffering(const std::vector<std::uint32_t>& differing, ProofClasses& classes);
    void LookUp(const std::vector<CandidateSet>& sets);
    void PlaceLarge(const std::vector<CandidateSet>& sets);
    void Keep(std::uint32_t record, const CachedFile& file);
    // What the cache holds of a file above KeyedHashMaxSize of the sets; none for others.
    CachedFile* Known(std::uint32_t record);
    const CachedFile* Known(std::uint32_t record) const;
    bool Cached(std::uint32_t record) const;
    bool ProvenByCache(const CandidateSet& set) const;
    void TakeFromCache(std::uint32_t record, Result& result);
    // Whether each set's tasks are all answered by the cache; the files it answers get their
    // results.
    std::vector<bool> AnswerFromCache(const std::vector<CandidateSet>& sets, SetResults& results);
    void Remember(std::uint32_t record, const FileDigest& digest, std::uint64_t proof);
    std::uint64_t ProofOf(std::uint32_t record) const;
    // Whether the cache shows `record` and `first` (which share checksums) as compared.
    bool ProvenEqual(std::uint32_t record, std::uint32_t first) const;
    void RememberProven(std::uint32_t record, std::uint32_t first);

    CandidateLists& lists_;
    ScanObserver& observer_;
    FileOpener& opener_;
    ParallelReads reads_;
    ChecksumCache* cache_ = nullptr;
    // A small file's cached checksums go to its record at once, so only a bit is kept of it;
    // the larger files' entries (ends and proofs are needed later) by record, ascending.
    std::vector<bool> cachedSmall_;
    std::vector<std::uint32_t> largeRecords_;
    std::vector<CachedFile> known_;  // by place in largeRecords_
};

}  // namespace vz
