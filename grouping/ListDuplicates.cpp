#include "grouping/ListDuplicates.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "compare/SameContent.h"
#include "grouping/CrcTable.h"
#include "walk/Rounding.h"

namespace vz {

namespace {

// Turns the records of one run of equal checksum texts into groups of rows. Files with the
// run's first content are shown the moment they are met, exactly as without a collision;
// files of any other content (a CRC-32 collision) wait for the end of the run and form groups
// of their own, so two different files never share a group.
class RunGrouper {
public:
    RunGrouper(const CandidateLists& lists, const ProofClasses& classes, ScanResult& result)
        : lists_(lists), classes_(classes), result_(result) {}

    void Start(int record);
    void Add(int record);
    void Finish();

private:
    struct OtherContent {
        std::vector<int> records;
    };

    // Records are the lists' indices, kept as the int that CrcEntry carries.
    static std::size_t At(int record) { return static_cast<std::size_t>(record); }
    std::uint32_t ClassOf(int record) const {
        return ::vz::ClassOf(classes_, static_cast<std::uint32_t>(record));
    }
    ContentKey Content(int record) const {
        return ContentOf(lists_, static_cast<std::uint32_t>(record), ClassOf(record));
    }
    bool SameContent(int a, int b) const { return Content(a) == Content(b); }
    void AddToOtherContent(int record);
    void StartGroup() { result_.StartGroup(lists_.FileCrc(At(firstRecord_))); }
    void AddFile(int record, bool checked) { AddResultFile(lists_, At(record), checked, result_); }

    const CandidateLists& lists_;
    const ProofClasses& classes_;
    ScanResult& result_;
    int firstRecord_ = -1;
    int pending_ = -1;  // the run's first file, until a second file with its content is met
    std::vector<OtherContent> others_;  // in the order their first file was met
    // Where each other content is in others_: a run of many colliding files is grouped in
    // time proportional to its length.
    std::unordered_map<ContentKey, std::size_t, ContentKeyHash> otherAt_;
};

void RunGrouper::Start(int record) {
    firstRecord_ = record;
    pending_ = record;
    others_.clear();
    otherAt_.clear();
}

void RunGrouper::Add(int record) {
    if (!SameContent(record, firstRecord_)) {
        AddToOtherContent(record);
        return;
    }
    if (pending_ >= 0) {
        StartGroup();
        AddFile(pending_, false);
        pending_ = -1;
    }
    AddFile(record, true);
}

void RunGrouper::AddToOtherContent(int record) {
    const auto [at, added] = otherAt_.emplace(Content(record), others_.size());
    if (added) {
        others_.push_back(OtherContent{{record}});
    } else {
        others_[at->second].records.push_back(record);
    }
}

void RunGrouper::Finish() {
    for (const OtherContent& other : others_) {
        if (other.records.size() < 2) continue;
        StartGroup();
        for (std::size_t m = 0; m < other.records.size(); ++m) AddFile(other.records[m], m != 0);
    }
    others_.clear();
    otherAt_.clear();
}

}  // namespace

void ListDuplicates(const CandidateLists& lists, const ProofClasses& classes,
                    GroupingObserver& observer, ScanResult& result) {
    if (lists.Count() == 0) return;
    const std::vector<CrcEntry> crcs =
        SortedCrcTable(lists, [&observer] { observer.ProcessPendingEvents(); });
    ReserveRows(result, RowsInRuns(crcs.size(), [&crcs](std::size_t a, std::size_t b) {
                    return crcs[a].key == crcs[b].key;
                }));
    ProgressShown progress(observer);
    RunGrouper grouper(lists, classes, result);
    const std::size_t count = crcs.size();
    std::uint64_t current = 0;
    for (std::size_t i = 0; i < count; ++i) {
        observer.SetProgress(PercentRoundedHalfEven(i, count));
        const CrcEntry& entry = crcs[i];
        if (i == 0 || entry.key != current) {
            grouper.Finish();
            current = entry.key;
            grouper.Start(entry.index);
        } else {
            grouper.Add(entry.index);
        }
    }
    grouper.Finish();
}

std::size_t RowsInRuns(std::size_t count,
                       const std::function<bool(std::size_t, std::size_t)>& same) {
    std::size_t rows = 0;
    for (std::size_t begin = 0; begin < count;) {
        std::size_t end = begin + 1;
        while (end < count && same(begin, end)) ++end;
        if (end - begin >= 2) rows += end - begin;
        begin = end;
    }
    return rows;
}

void ReserveRows(ScanResult& result, std::size_t rows) {
    result.files.reserve(result.files.size() + rows);
}

void AddResultFile(const CandidateLists& lists, std::size_t record, bool checked,
                   ScanResult& result) {
    ResultFile file;
    file.stamp = lists.Stamp(record);
    file.name = lists.FileName(record);
    file.date = lists.FileDate(record);
    file.checked = checked;
    result.AddFile(lists.FolderName(record), std::move(file));
}

}  // namespace vz
