#include "compare/CompareFiles.h"

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unordered_map>
#include <utility>

#include "platform/FdIo.h"
#include "reading/FileDigest.h"
#include "reading/PieceReader.h"

namespace vz {

namespace {

// The whole of `count` bytes at `offset`, or false: a short read means the file shrank.
bool ReadBlock(ReadOnlyFile& file, unsigned char* data, std::size_t count, std::int64_t offset,
               int& error) {
    std::ptrdiff_t got = file.ReadAt(data, count, offset);
    if (got > 0 && static_cast<std::size_t>(got) < count) {
        const auto at = static_cast<std::size_t>(got);
        const std::ptrdiff_t rest =
            ReadAllAt(file.Fd(), data + at, count - at, offset + static_cast<std::int64_t>(at));
        got = rest < 0 ? rest : got + rest;
    }
    if (got < 0) error = errno;
    return got == static_cast<std::ptrdiff_t>(count);
}

// The bytes the ends stage reads of a file.
std::uint64_t EndBytes(std::int64_t size) {
    return static_cast<std::uint64_t>(size >= LastBlockMinSize ? 2 * EndBlockSize : EndBlockSize);
}

}  // namespace

FileComparer::FileComparer(CandidateLists& lists, ScanObserver& observer, FileOpener& opener,
                           bool startCold)
    : lists_(lists),
      observer_(observer),
      opener_(opener),
      reads_(observer, startCold, WarmReadThreads(), ColdReadThreads) {}

// Device, then inode: on most file systems close to the order of the data on the disk, so a
// spinning disk reads forward rather than seeking back and forth. The files of one folder are
// kept together, in inode order, so each folder is opened once.
std::vector<FileComparer::Task> FileComparer::TasksInDiskOrder(
    const std::vector<CandidateSet>& sets, std::int64_t minSize, bool alongside,
    const Skip& skip) const {
    // `place` ranks (device, first inode of the folder): a few bytes a task, for a stage that
    // runs while every record is held.
    struct Placed {
        std::uint64_t inode;
        std::uint32_t place;
        Task task;
    };
    const auto inUnits = [this, alongside](const CandidateSet& set) {
        return alongside && lists_.FileSize(set.front()) > KeyedHashMaxSize;
    };
    const auto skipped = [&skip](std::size_t set, std::size_t member) {
        return skip && skip(set, member);
    };
    std::size_t count = 0;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (lists_.FileSize(sets[s].front()) < minSize) continue;
        for (std::size_t m = 0; m < sets[s].size(); ++m) count += skipped(s, m) ? 0u : 1u;
    }
    std::vector<Placed> placed;
    placed.reserve(count);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (lists_.FileSize(sets[s].front()) < minSize) continue;
        // A unit: the set's first file, read with members m to m + FilesAlongside - 1.
        const std::size_t step = inUnits(sets[s]) ? FilesAlongside : 1;
        for (std::size_t m = inUnits(sets[s]) ? 1 : 0; m < sets[s].size(); m += step) {
            if (skipped(s, m)) continue;
            Placed p{0, 0, Task{}};
            p.task.record = inUnits(sets[s]) ? sets[s].front() : sets[s][m];
            p.task.set = static_cast<std::uint32_t>(s);
            p.task.member = static_cast<std::uint32_t>(m);
            p.inode = lists_.Inode(p.task.record);
            placed.push_back(p);
        }
    }
    // A folder's files one after another, so that each folder is opened once; folders in the
    // order of their first file's inode, which is near where the file system put them.
    std::unordered_map<std::uint32_t, std::uint64_t> folderStart;
    for (const Placed& p : placed) {
        const auto [at, added] = folderStart.emplace(lists_.FolderNumber(p.task.record), p.inode);
        if (!added) at->second = std::min(at->second, p.inode);
    }
    using Place = std::pair<std::uint64_t, std::uint64_t>;  // device, folder start
    struct PlaceHash {
        std::size_t operator()(const Place& p) const {
            return std::hash<std::uint64_t>()(p.first * 0x9e3779b97f4a7c15u ^ p.second);
        }
    };
    const auto placeOf = [this, &folderStart](const Placed& p) {
        return Place{lists_.Device(p.task.record), folderStart[lists_.FolderNumber(p.task.record)]};
    };
    std::unordered_map<Place, std::uint32_t, PlaceHash> places;
    for (Placed& p : placed) {
        const auto [at, added] =
            places.emplace(placeOf(p), static_cast<std::uint32_t>(places.size()));
        p.place = at->second;
    }
    // The places as first met, ranked in their order.
    std::vector<std::pair<Place, std::uint32_t>> ranked(places.begin(), places.end());
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::uint32_t> rankOf(ranked.size());
    for (std::uint32_t r = 0; r < ranked.size(); ++r) rankOf[ranked[r].second] = r;
    for (Placed& p : placed) p.place = rankOf[p.place];
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.place != b.place) return a.place < b.place;
        return a.inode != b.inode ? a.inode < b.inode : a.task.record < b.task.record;
    });
    std::vector<Task> tasks;
    tasks.reserve(placed.size());
    for (const Placed& p : placed) tasks.push_back(p.task);
    return tasks;
}

bool FileComparer::CompareEnds(std::vector<CandidateSet>& sets) {
    const std::vector<Task> tasks = TasksInDiskOrder(sets, ReadWholeMaxSize + 1, false);
    if (tasks.empty()) return true;
    std::vector<Result> results(tasks.size());
    std::vector<std::uint64_t> endKeys(tasks.size());
    std::vector<std::size_t> unknown;  // the tasks whose ends the cache does not hold
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        const CachedFile* known = cache_ != nullptr ? Known(tasks[k].record) : nullptr;
        if (known != nullptr && known->hasEnds) {
            endKeys[k] = known->ends;
            results[k].outcome = Outcome::Read;
        } else {
            unknown.push_back(k);
        }
    }
    CompareProgress progress;
    progress.files = unknown.size();
    for (const std::size_t k : unknown)
        progress.bytesTotal += EndBytes(lists_.FileSize(tasks[k].record));
    const bool complete = unknown.empty() || reads_.Run(
                                                 unknown.size(),
                                                 [&](std::size_t u) {
                                                     const std::size_t k = unknown[u];
                                                     ReadEnds(tasks[k], results[k], endKeys[k]);
                                                 },
                                                 progress);
    ReportFailures(tasks, results);
    if (!complete) return false;

    std::vector<std::vector<std::optional<std::uint64_t>>> keys(sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) keys[s].assign(sets[s].size(), std::uint64_t{0});
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        std::optional<std::uint64_t>& key = keys[tasks[k].set][tasks[k].member];
        key.reset();
        if (results[k].outcome == Outcome::Read) key = endKeys[k];
    }
    SplitSets(sets, [&keys](std::size_t s, std::size_t m) { return keys[s][m]; });
    return true;
}

void FileComparer::ReadEnds(const Task& task, Result& result, std::uint64_t& key) {
    ReadOnlyFile file;
    if ((result.error = OpenRecorded(lists_, task.record, opener_, file)) != 0) {
        result.outcome = Outcome::Failed;
        return;
    }
    const std::int64_t size = file.Stamp().size;
    // On a cache line: the kernel copies into it in half the time.
    alignas(64) unsigned char block[EndBlockSize];
    const auto blockSize = static_cast<std::size_t>(EndBlockSize);
    key = 0;
    for (const std::int64_t offset : {std::int64_t{0}, size - EndBlockSize}) {
        if (offset > 0 && size < LastBlockMinSize) break;
        if (!ReadBlock(file, block, blockSize, offset, result.error)) {
            result.outcome = Outcome::Failed;
            if (result.error == 0) result.error = FileChangedWhileRead;
            return;
        }
        key = XXH3_64bits_withSeed(block, blockSize, key);
    }
    reads_.BytesDone() += EndBytes(size);
    result.outcome = Outcome::Read;
    if (cache_ != nullptr) {  // the ends stage reads each record once
        CachedFile alone;
        CachedFile& known = Known(task.record) != nullptr ? *Known(task.record) : alone;
        known.hasEnds = true;
        known.ends = key;
        cache_->Store(lists_.Stamp(task.record), known);
    }
}

// Said on the calling thread, in the order of the listing.
void FileComparer::ReportFailures(const std::vector<Task>& tasks,
                                  const std::vector<Result>& results) {
    std::vector<std::pair<std::uint32_t, int>> failed;
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        if (results[k].outcome == Outcome::Failed)
            failed.emplace_back(tasks[k].record, results[k].error);
    }
    ReportFailures(std::move(failed));
}

void FileComparer::ReportFailures(std::vector<std::pair<std::uint32_t, int>> failed) {
    std::sort(failed.begin(), failed.end());
    for (const auto& [record, error] : failed) observer_.Skipped(lists_.FilePath(record), error);
}

}  // namespace vz
