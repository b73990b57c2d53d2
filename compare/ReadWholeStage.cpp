// The last reading stage: every file of every set read whole. Files up to KeyedHashMaxSize
// are read one by one (their keyed hash proves their content); larger ones in units of a
// set's first file and up to FilesAlongside others read beside it, so that equal content is
// proven during the one read.
#include <algorithm>

#include "compare/CompareFiles.h"
#include "reading/Lockstep.h"
#include "reading/PieceReader.h"

namespace vz {

std::vector<std::uint32_t> FileComparer::ReadWhole(const std::vector<CandidateSet>& sets,
                                                   ProofClasses& classes, bool& complete) {
    CompareProgress progress;
    SetResults results(sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        results[s].resize(sets[s].size());
        progress.files += sets[s].size();
    }
    // The tasks the cache answers are never made: a warm cache answers them all.
    const std::vector<bool> answered = AnswerFromCache(sets, results);
    const std::vector<Task> tasks =
        TasksInDiskOrder(sets, 0, true, [&](std::size_t set, std::size_t member) {
            return (cache_ != nullptr && answered[set]) ||
                   results[set][member].outcome == Outcome::Read;
        });
    for (const Task& task : tasks) progress.bytesTotal += UnitBytes(task, sets[task.set]);
    complete = tasks.empty() || reads_.Run(
                                    tasks.size(),
                                    [&](std::size_t k) {
                                        const Task& task = tasks[k];
                                        if (lists_.FileSize(task.record) > KeyedHashMaxSize) {
                                            ReadUnit(task, sets[task.set], results[task.set]);
                                        } else {
                                            ReadOne(task.record, results[task.set][task.member]);
                                        }
                                    },
                                    progress);
    return Finish(sets, results, classes);
}

std::uint64_t FileComparer::UnitBytes(const Task& task, const CandidateSet& set) const {
    const auto size = static_cast<std::uint64_t>(lists_.FileSize(task.record));
    if (lists_.FileSize(task.record) <= KeyedHashMaxSize) return size;
    const std::size_t others = std::min(FilesAlongside, set.size() - task.member);
    return size * (others + 1);
}

void FileComparer::ReadOne(std::uint32_t record, Result& result) {
    ReadOnlyFile file;
    if ((result.error = OpenRecorded(lists_, record, opener_, file)) != 0) {
        result.outcome = Outcome::Failed;
        return;
    }
    const auto size = static_cast<std::uint64_t>(file.Stamp().size);
    std::uint64_t counted = 0;
    // Called after each piece this thread finishes; the background thread reads about as
    // many, so two pieces are counted.
    const KeepReadingFunction keepReading = [this, size, &counted] {
        const std::uint64_t step = std::min<std::uint64_t>(2 * PieceSize, size - counted);
        counted += step;
        reads_.BytesDone() += step;
        return !reads_.Stopped();
    };
    const std::optional<FileDigest> digest = DigestOpenFile(file, &result.error, keepReading);
    reads_.BytesDone() += size - counted;
    if (!digest) {
        if (reads_.Stopped() && result.error == 0) return;  // left unread by Cancel
        result.outcome = Outcome::Failed;
        if (result.error == 0) result.error = FileChangedWhileRead;
        return;
    }
    // Each record belongs to one task: the threads write different records.
    lists_.SetChecksums(record, digest->crc, digest->hash);
    result.outcome = Outcome::Read;
    Remember(record, *digest, ProofOf(record));
}

// The set's first file (its result written by the unit of the second) and members
// task.member onwards. A file that differs from the first, or all of them when the first
// cannot be read, is read again on its own and set apart.
void FileComparer::ReadUnit(const Task& task, const CandidateSet& set,
                            std::vector<Result>& results) {
    const std::size_t begin = task.member, end = std::min(set.size(), begin + FilesAlongside);
    std::vector<ReadOnlyFile> files(end - begin);
    std::vector<ReadOnlyFile*> others;
    std::vector<std::size_t> members;
    for (std::size_t m = begin; m < end; ++m) {
        Result& result = results[m];
        if ((result.error = OpenRecorded(lists_, set[m], opener_, files[m - begin])) != 0) {
            result.outcome = Outcome::Failed;
            continue;
        }
        others.push_back(&files[m - begin]);
        members.push_back(m);
    }
    ReadOnlyFile first;
    Result firstResult;
    LockstepRead read;
    if ((firstResult.error = OpenRecorded(lists_, set.front(), opener_, first)) == 0) {
        read = ReadInLockstep(
            first, others, [this] { return !reads_.Stopped(); },
            [this](std::uint64_t bytes) { reads_.BytesDone() += bytes; });
    }
    if (reads_.Stopped()) return;  // the unit is left unread
    const std::uint64_t firstProof = ProofOf(set.front());
    if (read.first) {
        lists_.SetChecksums(set.front(), read.first->crc, read.first->hash);
        firstResult.outcome = Outcome::Read;
        Remember(set.front(), *read.first, firstProof);
    } else {
        firstResult.outcome = Outcome::Failed;
        if (firstResult.error == 0) firstResult.error = read.firstError;
        if (firstResult.error == 0) firstResult.error = FileChangedWhileRead;
        read.same.assign(members.size(), false);
    }
    if (begin == 1) results.front() = firstResult;
    for (std::size_t k = 0; k < members.size(); ++k) {
        Result& result = results[members[k]];
        if (read.same[k]) {
            lists_.SetChecksums(set[members[k]], read.first->crc, read.first->hash);
            result.outcome = Outcome::Read;
            Remember(set[members[k]], *read.first, firstProof);
            continue;
        }
        files[members[k] - begin].Close();
        reads_.BytesAdded() += static_cast<std::uint64_t>(lists_.FileSize(set[members[k]]));
        ReadOne(set[members[k]], result);
        result.apart = result.outcome == Outcome::Read;
    }
}

// Reports what failed, drops the sets Cancel left unfinished, and sorts the files set apart
// into classes by their bytes.
std::vector<std::uint32_t> FileComparer::Finish(const std::vector<CandidateSet>& sets,
                                                const SetResults& results, ProofClasses& classes) {
    std::vector<std::pair<std::uint32_t, int>> failed;
    std::vector<std::uint32_t> read;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const auto unread = std::find_if(results[s].begin(), results[s].end(), [](const Result& r) {
            return r.outcome == Outcome::NotRead;
        });
        std::vector<std::uint32_t> apart;
        for (std::size_t m = 0; m < sets[s].size(); ++m) {
            const Result& result = results[s][m];
            if (result.outcome == Outcome::Failed) failed.emplace_back(sets[s][m], result.error);
            if (result.outcome != Outcome::Read || unread != results[s].end()) continue;
            read.push_back(sets[s][m]);
            if (result.apart) apart.push_back(sets[s][m]);
        }
        if (!apart.empty()) ClassifyDiffering(apart, classes);
    }
    ReportFailures(std::move(failed));
    std::sort(read.begin(), read.end());
    return read;
}

}  // namespace vz
