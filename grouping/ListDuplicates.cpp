#include "grouping/ListDuplicates.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

#include "grouping/QuickSort.h"
#include "walk/Rounding.h"

namespace vz {

namespace {

// size / unit to two decimals, halves rounded up, without binary floating point.
std::string WithTwoDecimals(std::int64_t size, std::int64_t unit, const RegionalFormat& fmt) {
    const std::int64_t step = unit / 100;
    std::int64_t hundredths = size / step;
    if (size % step * 2 >= step) ++hundredths;
    const int fraction = static_cast<int>(hundredths % 100);
    std::string text = std::to_string(hundredths / 100) + fmt.decimalSeparator;
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

struct ContentKey {
    std::int64_t size;
    ContentHash hash;
    std::uint32_t proofClass;
    bool operator==(const ContentKey& o) const {
        return size == o.size && hash == o.hash && proofClass == o.proofClass;
    }
};

struct ContentKeyHash {
    std::size_t operator()(const ContentKey& key) const {
        return static_cast<std::size_t>(key.hash.low ^ (key.hash.high * 31) ^
                                        static_cast<std::uint64_t>(key.size) ^ key.proofClass);
    }
};

// Turns the records of one run of equal checksum texts into groups of rows. Files with the
// run's first content are shown the moment they are met, exactly as without a collision;
// files of any other content (a CRC-32 collision) wait for the end of the run and form groups
// of their own, so two different files never share a group.
class RunGrouper {
public:
    RunGrouper(const CandidateLists& lists, const ProofClasses& classes, GroupingObserver& observer,
               const RegionalFormat& fmt)
        : lists_(lists), classes_(classes), observer_(observer), fmt_(fmt) {}

    void Start(const std::string& text, int record);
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
    bool SameContent(int a, int b) const {
        return lists_.FileSize(At(a)) == lists_.FileSize(At(b)) &&
               lists_.Hash(At(a)) == lists_.Hash(At(b)) && ClassOf(a) == ClassOf(b);
    }
    void AddToOtherContent(int record);
    std::string NextGroupKey();
    void AddRow(int record, const std::string& groupKey, bool checked);

    const CandidateLists& lists_;
    const ProofClasses& classes_;
    GroupingObserver& observer_;
    const RegionalFormat& fmt_;
    int shade_ = 1;
    std::string text_;
    int firstRecord_ = -1;
    int pending_ = -1;  // the run's first file, until a second file with its content is met
    std::string firstKey_;
    int groupsShown_ = 0;
    std::vector<OtherContent> others_;  // in the order their first file was met
    // Where each other content is in others_: a run of many colliding files is grouped in
    // time proportional to its length.
    std::unordered_map<ContentKey, std::size_t, ContentKeyHash> otherAt_;
};

void RunGrouper::Start(const std::string& text, int record) {
    text_ = text;
    firstRecord_ = record;
    pending_ = record;
    groupsShown_ = 0;
    others_.clear();
    otherAt_.clear();
}

void RunGrouper::Add(int record) {
    if (!SameContent(record, firstRecord_)) {
        AddToOtherContent(record);
        return;
    }
    if (pending_ >= 0) {
        shade_ = 1 - shade_;
        firstKey_ = NextGroupKey();
        AddRow(pending_, firstKey_, false);
        pending_ = -1;
    }
    AddRow(record, firstKey_, true);
}

void RunGrouper::AddToOtherContent(int record) {
    const ContentKey key{lists_.FileSize(At(record)), lists_.Hash(At(record)), ClassOf(record)};
    const auto [at, added] = otherAt_.emplace(key, others_.size());
    if (added) {
        others_.push_back(OtherContent{{record}});
    } else {
        others_[at->second].records.push_back(record);
    }
}

void RunGrouper::Finish() {
    for (const OtherContent& other : others_) {
        if (other.records.size() < 2) continue;
        shade_ = 1 - shade_;
        const std::string key = NextGroupKey();
        for (std::size_t m = 0; m < other.records.size(); ++m) {
            AddRow(other.records[m], key, m != 0);
        }
    }
    others_.clear();
    otherAt_.clear();
}

std::string RunGrouper::NextGroupKey() {
    ++groupsShown_;
    if (groupsShown_ == 1) return text_;
    return text_ + "#" + std::to_string(groupsShown_);
}

void RunGrouper::AddRow(int record, const std::string& groupKey, bool checked) {
    observer_.AddRow(MakeResultRow(lists_, At(record), text_, groupKey, shade_, checked, fmt_));
}

// Made here rather than while walking, so the entries take exactly the room they need.
void MakeCrcEntries(CandidateLists& lists) {
    lists.FileCrcs.clear();
    lists.FileCrcs.reserve(lists.Count());
    for (std::size_t i = 0; i < lists.Count(); ++i)
        lists.FileCrcs.push_back(CrcEntry{DecimalOrderKey(lists.FileCrc(i)), static_cast<int>(i)});
}

}  // namespace

void SortCrcEntries(std::vector<CrcEntry>& entries, std::function<void()> pause) {
    const auto last = static_cast<std::ptrdiff_t>(entries.size()) - 1;
    QuickSort(
        entries, 0, last,
        [](const CrcEntry& a, const CrcEntry& b) { return a.key < b.key ? -1 : a.key > b.key; },
        std::move(pause));
}

void ListDuplicates(CandidateLists& lists, const ProofClasses& classes, GroupingObserver& observer,
                    const RegionalFormat& fmt) {
    if (lists.Count() == 0) return;
    MakeCrcEntries(lists);
    SortCrcEntries(lists.FileCrcs, [&observer] { observer.ProcessPendingEvents(); });
    ProgressShown progress(observer);
    RunGrouper grouper(lists, classes, observer, fmt);
    const std::size_t count = lists.FileCrcs.size();
    std::uint64_t current = 0;
    for (std::size_t i = 0; i < count; ++i) {
        observer.SetProgress(PercentRoundedHalfEven(i, count));
        const CrcEntry& entry = lists.FileCrcs[i];
        if (i == 0 || entry.key != current) {
            grouper.Finish();
            current = entry.key;
            grouper.Start(std::to_string(lists.FileCrc(static_cast<std::size_t>(entry.index))),
                          entry.index);
        } else {
            grouper.Add(entry.index);
        }
    }
    grouper.Finish();
}

ResultRow MakeResultRow(const CandidateLists& lists, std::size_t record, const std::string& crcText,
                        const std::string& groupKey, int shade, bool checked,
                        const RegionalFormat& fmt) {
    ResultRow row;
    row.ImageIndex = shade;
    row.FileName = lists.FileName(record);
    row.SizeText = FormatFileSize(lists.FileSize(record), fmt);
    row.DateText = FormatFileDate(lists.FileDate(record), fmt);
    row.FolderName = lists.FolderName(record);
    row.CrcText = crcText;
    row.GroupKey = groupKey;
    row.Checked = checked;
    row.PathBytes = row.FolderName + row.FileName;
    row.Stamp = lists.Stamp(record);
    return row;
}

std::string FormatFileSize(std::int64_t size, const RegionalFormat& fmt) {
    if (size >= 1000000) return WithTwoDecimals(size, 1000000, fmt) + " MB";
    if (size >= 1000) return WithTwoDecimals(size, 1000, fmt) + " KB";
    return std::to_string(size) + " Bytes";
}

std::string FormatFileDate(std::int32_t packed, const RegionalFormat& fmt) {
    return FormatDateTime(DateTimeFromPacked(packed), fmt);
}

}  // namespace vz
