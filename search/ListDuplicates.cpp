/*
 * Sorts the checksum entries so that equal texts lie side by side, then walks them once and
 * reports files with the same content to the observer as groups of rows. RunGrouper takes one run
 * of equal texts at a time: Start with its first record, Add for the others, Finish before the
 * next Start. FileCrcs must be filled beforehand, as it is only sorted here, and its indices must
 * fit the parallel lists of paths, sizes, dates, hashes and stamps.
 */
#include "search/ListDuplicates.h"

#include <charconv>
#include <cstddef>
#include <utility>

#include "search/QuickSort.h"
#include "search/Rounding.h"

namespace vz {

namespace {

template <typename Int>
Int ParseDecimal(const std::string& text) {
    // from_chars leaves the value alone when it finds no number or one out of range, so such text
    // gives 0.
    Int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int PercentRoundedHalfEven(std::size_t i, std::size_t count) {
    return static_cast<int>(DivideRoundedHalfEven(i * 100, count));
}

// size / unit to two decimals, halves rounded up, without binary floating point.
std::string WithTwoDecimals(std::int64_t size, std::int64_t unit, const RegionalFormat& fmt) {
    const std::int64_t step = unit / 100;
    std::int64_t hundredths = size / step;
    // Doubling the remainder tests for a half in integers: 1235 bytes in KB has step 10, 123
    // hundredths and remainder 5, and 10 >= 10 makes it 1.24.
    if (size % step * 2 >= step) ++hundredths;
    const int fraction = static_cast<int>(hundredths % 100);
    std::string text = std::to_string(hundredths / 100) + fmt.decimalSeparator;
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

// Hides the progress again on leaving the scope, also when an observer call throws.
class ProgressShown {
public:
    explicit ProgressShown(GroupingObserver& observer) : observer_(observer) {
        observer_.SetProgressVisible(true);
    }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;
    ~ProgressShown() { observer_.SetProgressVisible(false); }

private:
    GroupingObserver& observer_;
};

// Turns the records of one run of equal checksum texts into groups of rows. Files with the
// run's first content are shown the moment they are met, exactly as without a collision;
// files of any other content (a CRC-32 collision) wait for the end of the run and form groups
// of their own, so two different files never share a group.
class RunGrouper {
public:
    RunGrouper(const CandidateLists& lists, GroupingObserver& observer, const RegionalFormat& fmt)
        : lists_(lists), observer_(observer), fmt_(fmt) {}

    void Start(const std::string& text, int record);
    void Add(int record);
    void Finish();

private:
    struct OtherContent {
        std::vector<int> records;
    };

    // Records are the lists' indices, kept as the int that CrcEntry carries.
    static std::size_t At(int record) { return static_cast<std::size_t>(record); }
    // The size goes first because hashes may be compared only between files of equal size.
    bool SameContent(int a, int b) const {
        return lists_.FileSizes[At(a)] == lists_.FileSizes[At(b)] &&
               lists_.Hashes.at(At(a)) == lists_.Hashes.at(At(b));
    }
    void AddToOtherContent(int record);
    std::string NextGroupKey();
    void AddRow(int record, const std::string& groupKey, bool checked);

    const CandidateLists& lists_;
    GroupingObserver& observer_;
    const RegionalFormat& fmt_;
    // Flipped before a group's first row and not reset by Start, so successive groups alternate
    // across runs too; the first group shown gets 0.
    int shade_ = 1;
    std::string text_;
    int firstRecord_ = -1;
    int pending_ = -1;  // the run's first file, until a second file with its content is met
    std::string firstKey_;
    int groupsShown_ = 0;
    std::vector<OtherContent> others_;
};

void RunGrouper::Start(const std::string& text, int record) {
    text_ = text;
    firstRecord_ = record;
    pending_ = record;
    groupsShown_ = 0;
    others_.clear();
}

void RunGrouper::Add(int record) {
    if (!SameContent(record, firstRecord_)) {
        AddToOtherContent(record);
        return;
    }
    // The second file with the first content proves a group, so the held-back file is shown now,
    // unchecked. With records 5, 9, 2 of equal content, Add(9) reports 5 unchecked and 9 checked,
    // and Add(2) reports 2 checked. A file without a partner yields no row.
    if (pending_ >= 0) {
        shade_ = 1 - shade_;
        firstKey_ = NextGroupKey();
        AddRow(pending_, firstKey_, false);
        pending_ = -1;
    }
    AddRow(record, firstKey_, true);
}

void RunGrouper::AddToOtherContent(int record) {
    for (OtherContent& other : others_) {
        // One comparison per group is enough, as its members all equal the front one.
        if (SameContent(record, other.records.front())) {
            other.records.push_back(record);
            return;
        }
    }
    // The inner braces make a list holding this one record, not a vector of that many elements.
    others_.push_back(OtherContent{{record}});
}

void RunGrouper::Finish() {
    for (const OtherContent& other : others_) {
        // A content met only once in the run has no duplicate to show.
        if (other.records.size() < 2) continue;
        shade_ = 1 - shade_;
        const std::string key = NextGroupKey();
        for (std::size_t m = 0; m < other.records.size(); ++m) {
            AddRow(other.records[m], key, m != 0);
        }
    }
    others_.clear();
}

// Numbers only the groups really shown: the first in a run keeps the plain text, the next gets
// "#2". If the run's first file stays alone, a group from others_ takes the plain text.
std::string RunGrouper::NextGroupKey() {
    ++groupsShown_;
    if (groupsShown_ == 1) return text_;
    return text_ + "#" + std::to_string(groupsShown_);
}

void RunGrouper::AddRow(int record, const std::string& groupKey, bool checked) {
    const std::string& path = lists_.FilePaths[At(record)];
    const std::size_t nameStart = path.rfind('/') + 1;  // 0 when there is no '/'
    ResultRow row;
    row.ImageIndex = shade_;
    row.FileName = path.substr(nameStart);
    row.SizeText = FormatFileSize(ParseDecimal<std::int64_t>(lists_.FileSizes[At(record)]), fmt_);
    row.DateText = FormatFileDate(ParseDecimal<std::int32_t>(lists_.FileDates[At(record)]), fmt_);
    row.FolderName = path.substr(0, nameStart);
    // Groups that collide show the same checksum here; only GroupKey tells them apart.
    row.CrcText = text_;
    row.GroupKey = groupKey;
    row.Checked = checked;
    row.PathBytes = path;
    row.Stamp = lists_.Stamps.at(At(record));
    observer_.AddRow(std::move(row));
}

}  // namespace

void SortCrcEntries(std::vector<CrcEntry>& entries, std::function<void()> pause) {
    // The upper bound is inclusive, and the cast before the subtraction makes it -1 for an empty
    // list.
    const auto last = static_cast<std::ptrdiff_t>(entries.size()) - 1;
    QuickSort(
        entries, 0, last,
        [](const CrcEntry& a, const CrcEntry& b) { return a.text.compare(b.text); },
        std::move(pause));
}

void ListDuplicates(CandidateLists& lists, GroupingObserver& observer, const RegionalFormat& fmt) {
    if (lists.FilePaths.empty()) return;
    SortCrcEntries(lists.FileCrcs, [&observer] { observer.ProcessPendingEvents(); });
    // Created after the sort, so that progress appears only once rows are being made.
    ProgressShown progress(observer);
    RunGrouper grouper(lists, observer, fmt);
    const std::size_t count = lists.FileCrcs.size();
    std::string current;
    for (std::size_t i = 0; i < count; ++i) {
        observer.SetProgress(PercentRoundedHalfEven(i, count));
        const CrcEntry& entry = lists.FileCrcs[i];
        // The first entry must reach Start whatever its text, because Add compares with
        // firstRecord_, which is still -1.
        if (i == 0 || entry.text != current) {
            grouper.Finish();
            current = entry.text;
            grouper.Start(current, entry.index);
        } else {
            grouper.Add(entry.index);
        }
    }
    // No change of text follows the last run, so its waiting groups are reported here.
    grouper.Finish();
}

// Units are decimal: 999 gives "999 Bytes", while 1234567 gives 1.23 MB with the separator from
// fmt.
std::string FormatFileSize(std::int64_t size, const RegionalFormat& fmt) {
    if (size >= 1000000) return WithTwoDecimals(size, 1000000, fmt) + " MB";
    if (size >= 1000) return WithTwoDecimals(size, 1000, fmt) + " KB";
    return std::to_string(size) + " Bytes";
}

std::string FormatFileDate(std::int32_t packed, const RegionalFormat& fmt) {
    return FormatDateTime(DateTimeFromPacked(packed), fmt);
}

}  // namespace vz
