// The proof that files grouped by checksums hold the same bytes: a hash without a key can be
// matched on purpose, so above KeyedHashMaxSize each file is compared with its group's first.
#include <algorithm>
#include <string>
#include <utility>

#include "compare/CompareFiles.h"

namespace vz {

namespace {

// Differing files compared with each other, at most: past it each stands alone, so crafted
// files cannot make the proof quadratic.
constexpr std::size_t MaxClassesPerGroup = 8;

// Counts the bytes compared into the stage's progress, and stops at Cancel.
class ProofProgress final : public VerifyProgress {
public:
    explicit ProofProgress(ParallelReads& reads) : reads_(reads) {}
    void Started(const std::string&, const std::string&, std::int64_t) override {}
    void Advanced(std::int64_t done) override {
        reads_.BytesDone() += static_cast<std::uint64_t>(done - counted_);
        counted_ = done;
    }
    void Ended() override {}
    bool KeepGoing() override { return !reads_.Stopped(); }

private:
    ParallelReads& reads_;
    std::int64_t counted_ = 0;
};

}  // namespace

std::vector<CandidateSet> FileComparer::SameChecksums(
    const std::vector<std::uint32_t>& records) const {
    std::vector<std::uint32_t> large;
    for (const std::uint32_t record : records) {
        if (lists_.FileSize(record) > KeyedHashMaxSize) large.push_back(record);
    }
    return SetsBySameChecksums(lists_, std::move(large), ProofClasses{});
}

Comparison FileComparer::Compare(std::uint32_t record, std::uint32_t with, int& error,
                                 int& withError) {
    error = withError = 0;
    ReadOnlyFile file, first;
    if ((error = OpenRecorded(lists_, record, opener_, file)) != 0) return Comparison::Failed;
    if ((withError = OpenRecorded(lists_, with, opener_, first)) != 0) return Comparison::Failed;
    ProofProgress progress(reads_);
    int readError = 0;
    const Comparison compared =
        CompareContents(file.Fd(), first.Fd(), lists_.FileSize(record), &progress, readError);
    if (compared == Comparison::Stopped) return compared;
    // Bytes read from a file written to meanwhile prove nothing, equal or not; the failure is
    // that file's. A failed read is not told apart: it is the record's.
    if (first.Changed()) withError = FileChangedWhileRead;
    if (file.Changed()) error = FileChangedWhileRead;
    if (compared == Comparison::Failed && error == 0 && withError == 0) error = readError;
    return error != 0 || withError != 0 ? Comparison::Failed : compared;
}

bool FileComparer::ProveContents(const std::vector<std::uint32_t>& records, ProofClasses& classes) {
    std::vector<CandidateSet> groups = SameChecksums(records);
    if (cache_ != nullptr) LookUp(groups);
    bool complete = true;
    while (!groups.empty()) {
        std::vector<CandidateSet> again = ProveGroups(groups, classes, complete);
        if (!complete) {
            for (const CandidateSet& group : again)
                for (const std::uint32_t record : group) classes[record] = AloneClass(record);
            break;
        }
        groups = std::move(again);
    }
    return complete;
}

// One round: each file compared with its group's first. A group whose first changed on the
// way is returned without it, to be proven from its next file.
std::vector<CandidateSet> FileComparer::ProveGroups(const std::vector<CandidateSet>& groups,
                                                    ProofClasses& classes, bool& complete) {
    std::vector<Task> tasks;  // every file but the first of its group
    CompareProgress progress;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t m = 1; m < groups[g].size(); ++m) {
            if (ProvenEqual(groups[g][m], groups[g].front())) continue;
            tasks.push_back(
                Task{groups[g][m], static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(m)});
            progress.bytesTotal += static_cast<std::uint64_t>(lists_.FileSize(groups[g][m]));
        }
    }
    if (tasks.empty()) return {};
    progress.files = tasks.size() + groups.size();
    std::vector<Comparison> outcomes(tasks.size(), Comparison::Stopped);
    std::vector<int> errors(tasks.size(), 0), firstErrors(tasks.size(), 0);
    complete = reads_.Run(
        tasks.size(),
        [&](std::size_t k) {
            const std::uint32_t first = groups[tasks[k].set].front();
            outcomes[k] = Compare(tasks[k].record, first, errors[k], firstErrors[k]);
            if (outcomes[k] == Comparison::Same) RememberProven(tasks[k].record, first);
        },
        progress);

    std::vector<std::pair<std::uint32_t, int>> failed;
    std::vector<std::vector<std::uint32_t>> differing(groups.size());
    std::vector<int> firstError(groups.size(), 0);
    std::vector<bool> unfinished(groups.size(), false);
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        const std::uint32_t g = tasks[k].set;
        if (outcomes[k] == Comparison::Stopped) unfinished[g] = true;
        if (firstErrors[k] != 0 && firstError[g] == 0) firstError[g] = firstErrors[k];
        if (errors[k] != 0) {
            failed.emplace_back(tasks[k].record, errors[k]);
            classes[tasks[k].record] = AloneClass(tasks[k].record);
        }
        if (outcomes[k] == Comparison::Differ) differing[g].push_back(tasks[k].record);
    }
    std::vector<CandidateSet> again;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (unfinished[g]) {
            for (const std::uint32_t record : groups[g]) classes[record] = AloneClass(record);
        } else if (firstError[g] != 0) {
            const std::uint32_t first = groups[g].front();
            failed.emplace_back(first, firstError[g]);
            classes[first] = AloneClass(first);
            CandidateSet rest;
            for (std::size_t m = 1; m < groups[g].size(); ++m) {
                if (ClassOf(classes, groups[g][m]) == 0) rest.push_back(groups[g][m]);
            }
            if (rest.size() >= 2) again.push_back(std::move(rest));
        } else if (!differing[g].empty()) {
            ClassifyDiffering(differing[g], classes);
        }
    }
    ReportFailures(std::move(failed));
    return again;
}

// Rare: only files made to share checksums get here. Each differing file joins the first
// class whose file it matches, or starts a class.
void FileComparer::ClassifyDiffering(const std::vector<std::uint32_t>& differing,
                                     ProofClasses& classes) {
    std::vector<std::uint32_t> firsts;  // of classes 1, 2, ...
    for (const std::uint32_t record : differing) {
        std::uint32_t cls = 0;
        for (std::size_t c = 0; c < firsts.size() && cls == 0; ++c) {
            int error = 0, firstError = 0;
            if (Compare(record, firsts[c], error, firstError) == Comparison::Same) {
                cls = static_cast<std::uint32_t>(c + 1);
                RememberProven(record, firsts[c]);
            }
        }
        if (cls == 0 && firsts.size() < MaxClassesPerGroup) {
            firsts.push_back(record);
            cls = static_cast<std::uint32_t>(firsts.size());
        }
        classes[record] = cls != 0 ? cls : AloneClass(record);
    }
}

}  // namespace vz
