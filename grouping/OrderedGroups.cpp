/*
 * Sorts the candidate records so that files of one content stand together, then turns each run of
 * two or more into a result group with its rows. Both listing functions go through SortedRecords
 * and so share one order; they differ in when the rows are made. ListOrderedDuplicates adds them
 * group by group from the sorted records. ListOrderedDuplicatesGivingBack first plans the groups
 * and row numbers, makes the rows while `lists` gives its records back, and swaps them into place
 * at the end.
 */
#include "grouping/OrderedGroups.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "compare/SameContent.h"
#include "grouping/CrcTable.h"
#include "platform/FreeMemory.h"

namespace vz {

namespace {

// The key is worked out once per record instead of at each comparison; size, hash and path are
// looked up in the lists only when two keys tie.
struct Ordered {
    std::uint64_t key;  // DecimalOrderKey of the checksum
    std::uint32_t record;
    std::uint32_t proofClass;
};

bool SameContent(const CandidateLists& lists, const Ordered& x, const Ordered& y) {
    return ContentOf(lists, x.record, x.proofClass) == ContentOf(lists, y.record, y.proofClass);
}

// Content first (checksum text, then size and hash, which keep colliding checksums apart),
// then the place the file was found.
bool ComesFirst(const CandidateLists& lists, const Ordered& x, const Ordered& y) {
    // Whatever tells contents apart is compared before root and path. EachGroup looks only at
    // neighbours, so a place compared earlier would scatter the copies of one content and split
    // their group.
    if (x.key != y.key) return x.key < y.key;
    const std::uint32_t a = x.record, b = y.record;
    if (lists.FileSize(a) != lists.FileSize(b)) return lists.FileSize(a) < lists.FileSize(b);
    const ContentHash ha = lists.Hash(a), hb = lists.Hash(b);
    if (ha.low != hb.low) return ha.low < hb.low;
    if (ha.high != hb.high) return ha.high < hb.high;
    if (x.proofClass != y.proofClass) return x.proofClass < y.proofClass;
    if (lists.Root(a) != lists.Root(b)) return lists.Root(a) < lists.Root(b);
    return ComparePaths(lists.FolderName(a), lists.FileName(a), lists.FolderName(b),
                        lists.FileName(b)) < 0;
}

// Sorted in runs of this many records, merged pairwise, the window's events let through
// between steps: a million records in one sort would hold them for a long moment.
constexpr std::size_t SortStep = 16384;

template <typename Less>
void SortInSteps(std::vector<Ordered>& records, const Less& less, GroupingObserver& observer) {
    const std::size_t n = records.size();
    for (std::size_t begin = 0; begin < n; begin += SortStep) {
        const auto first = records.begin() + static_cast<std::ptrdiff_t>(begin);
        std::sort(first, first + static_cast<std::ptrdiff_t>(std::min(SortStep, n - begin)), less);
        observer.ProcessPendingEvents();
    }
    // std::merge may not write over its inputs, so a second buffer of the same size lives until
    // the sort returns.
    std::vector<Ordered> merged(n);
    // With n = 40000 the runs hold 16384, 16384 and 7232 records. The first pass merges the first
    // two and copies the third, the second (width 32768) merges 32768 with 7232, and at width
    // 65536 the loop ends.
    for (std::size_t width = SortStep; width < n; width *= 2) {
        for (std::size_t begin = 0; begin < n; begin += 2 * width) {
            const auto at = [&records](std::size_t k) {
                return records.begin() + static_cast<std::ptrdiff_t>(k);
            };
            // Cut to n, a missing second run is empty and the merge just copies the first. That
            // copy is needed, because the swap below replaces the whole of `records`.
            const std::size_t middle = std::min(begin + width, n),
                              end = std::min(begin + 2 * width, n);
            std::merge(at(begin), at(middle), at(middle), at(end),
                       merged.begin() + static_cast<std::ptrdiff_t>(begin), less);
            observer.ProcessPendingEvents();
        }
        records.swap(merged);
    }
}

// string_view::compare may return any int. Brought to -1, 0 or 1, the result can be negated in
// ComparePaths without overflow.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

// Compares piece by piece, without building the joined strings. For "/a/" + "bc" against "/a/b/" +
// "c", the first three bytes agree, then "bc" meets the rest "b/", and 'c' > '/' gives 1, just as
// "/a/bc" sorts after "/a/b/c".
int ComparePaths(std::string_view folderA, std::string_view nameA, std::string_view folderB,
                 std::string_view nameB) {
    // The test is strict, so the arguments trade places at most once.
    if (folderA.size() > folderB.size()) return -ComparePaths(folderB, nameB, folderA, nameA);
    // folderA is the shorter: it meets the rest of folderB, then nameB.
    const std::size_t common = folderA.size();
    if (const int c = folderA.compare(folderB.substr(0, common))) return Sign(c);
    const std::string_view restB = folderB.substr(common);
    const std::size_t k = std::min(nameA.size(), restB.size());
    if (const int c = nameA.substr(0, k).compare(restB.substr(0, k))) return Sign(c);
    // All of nameA matched and folderB still goes on: the first path is a proper prefix of the
    // second and comes first.
    if (nameA.size() < restB.size()) return -1;
    // Here folderB is used up, so what remains of nameA meets nameB; two empty remainders give 0.
    return Sign(nameA.substr(k).compare(nameB));
}

namespace {

std::vector<Ordered> SortedRecords(const CandidateLists& lists, std::vector<std::uint32_t> records,
                                   const ProofClasses& classes, GroupingObserver& observer) {
    std::vector<Ordered> ordered;
    ordered.reserve(records.size());
    for (const std::uint32_t record : records)
        ordered.push_back(
            Ordered{DecimalOrderKey(lists.FileCrc(record)), record, ClassOf(classes, record)});
    // The record numbers are all in `ordered` by now, so their room is offered back before the
    // sort takes its merge buffer.
    records.clear();
    records.shrink_to_fit();
    SortInSteps(
        ordered, [&lists](const Ordered& a, const Ordered& b) { return ComesFirst(lists, a, b); },
        observer);
    return ordered;
}

// Calls `group(begin, end)` for each run of two or more files of one content.
template <typename Group>
void EachGroup(const CandidateLists& lists, const std::vector<Ordered>& ordered,
               const Group& group) {
    // Contents A A B C C give group(0, 2) and group(3, 5); the lone B is passed over.
    for (std::size_t begin = 0; begin < ordered.size();) {
        std::size_t end = begin + 1;
        while (end < ordered.size() && SameContent(lists, ordered[begin], ordered[end])) ++end;
        if (end - begin >= 2) group(begin, end);
        begin = end;
    }
}

// The rows the groups will take, as records in row order; the groups over them go straight
// into `result`, their rows from `start` on, each room made once.
std::vector<std::uint32_t> PlanRows(const CandidateLists& lists, std::vector<Ordered> ordered,
                                    std::size_t start, ScanResult& result) {
    // The first pass only counts, so that the second can fill both vectors without growing them.
    std::size_t rowCount = 0, groupCount = 0;
    EachGroup(lists, ordered, [&](std::size_t begin, std::size_t end) {
        rowCount += end - begin;
        ++groupCount;
    });
    std::vector<std::uint32_t> rows;
    rows.reserve(rowCount);
    result.groups.reserve(result.groups.size() + groupCount);
    EachGroup(lists, ordered, [&](std::size_t begin, std::size_t end) {
        ResultGroup group;
        group.checksum = lists.FileCrc(ordered[begin].record);
        // Rows are numbered over the whole result: with start = 10, groups of 2 and 3 files become
        // [10, 12) and [12, 15).
        group.begin = static_cast<std::uint32_t>(start + rows.size());
        group.end = group.begin + static_cast<std::uint32_t>(end - begin);
        // Alternates between 0 and 1, carrying on from a group already in `result`, so that
        // neighbours differ.
        group.shade = result.groups.empty() ? 0 : 1 - result.groups.back().shade;
        result.groups.push_back(group);
        for (std::size_t k = begin; k < end; ++k) rows.push_back(ordered[k].record);
    });
    return rows;
}

// Puts the files from `start` on, made in record order, in row order: the file at start + j
// belongs in row rowAt[j].
void MoveToRows(std::vector<ResultFile>& files, std::size_t start,
                std::vector<std::uint32_t> rowAt) {
    // Each swap puts one file in its final row, so the inner loop ends. With rowAt = {2, 0, 1},
    // the file at 0 goes to row 2, leaving {1, 0, 2}; the one now at 0 goes to row 1, leaving {0,
    // 1, 2}.
    for (std::uint32_t j = 0; j < rowAt.size(); ++j) {
        while (rowAt[j] != j) {
            const std::uint32_t row = rowAt[j];
            std::swap(files[start + j], files[start + row]);
            std::swap(rowAt[j], rowAt[row]);
        }
    }
}

}  // namespace

void ListOrderedDuplicates(const CandidateLists& lists, std::vector<std::uint32_t> records,
                           const ProofClasses& classes, GroupingObserver& observer,
                           ScanResult& result) {
    if (records.empty()) return;
    const std::vector<Ordered> ordered =
        SortedRecords(lists, std::move(records), classes, observer);
    ReserveRows(result,
                RowsInRuns(ordered.size(), [&lists, &ordered](std::size_t a, std::size_t b) {
                    return SameContent(lists, ordered[a], ordered[b]);
                }));
    ProgressShown progress(observer);
    EachGroup(lists, ordered, [&](std::size_t begin, std::size_t end) {
        result.StartGroup(lists.FileCrc(ordered[begin].record));
        for (std::size_t k = begin; k < end; ++k) {
            observer.SetProgress(PercentRoundedHalfEven(k, ordered.size()));
            // The flag is false just for the first file of a group, the part `firstRow` plays in
            // the function below.
            AddResultFile(lists, ordered[k].record, k != begin, result);
        }
    });
}

void ListOrderedDuplicatesGivingBack(CandidateLists& lists, std::vector<std::uint32_t> records,
                                     const ProofClasses& classes, GroupingObserver& observer,
                                     ScanResult& result) {
    if (records.empty()) {
        // The early return must leave `lists` empty too, like the full path.
        lists.Clear();
        return;
    }
    const std::size_t start = result.files.size();
    const std::size_t firstGroup = result.groups.size();
    // PlanRows takes the sorted records by value, so they are destroyed by the end of this
    // statement, before the free memory is given back.
    std::vector<std::uint32_t> rows =
        PlanRows(lists, SortedRecords(lists, std::move(records), classes, observer), start, result);
    GiveBackFreeMemory();  // the sort's room, before the rows take the records' place
    constexpr std::uint32_t NoRow = UINT32_MAX;
    // The inverse of `rows`: from a record number to its row, or NoRow for a file that is in no
    // group.
    std::vector<std::uint32_t> rowOf(lists.Count(), NoRow);
    for (std::uint32_t r = 0; r < rows.size(); ++r) rowOf[rows[r]] = r;
    std::vector<bool> firstRow(rows.size(), false);
    for (std::size_t g = firstGroup; g < result.groups.size(); ++g)
        firstRow[result.groups[g].begin - start] = true;
    ReserveRows(result, rows.size());
    std::vector<std::uint32_t> rowAt;  // of each file made
    rowAt.reserve(rows.size());
    rows = {};
    ProgressShown progress(observer);
    const std::size_t count = lists.Count();
    lists.GiveBackVisiting([&](std::size_t record) {
        observer.SetProgress(PercentRoundedHalfEven(record, count));
        const std::uint32_t row = rowOf[record];
        if (row == NoRow) return;
        ResultFile file;
        file.stamp = lists.Stamp(record);
        file.name = lists.FileName(record);
        file.date = lists.FileDate(record);
        file.folder = result.FolderIndex(lists.FolderName(record));
        file.checked = !firstRow[row] && !result.FolderProtected(file.folder);
        result.files.push_back(std::move(file));
        // Pushed in step with `files`, so that rowAt[j] is the row of files[start + j], as
        // MoveToRows expects.
        rowAt.push_back(row);
    });
    lists.Clear();
    rowOf = {};
    firstRow = {};
    MoveToRows(result.files, start, std::move(rowAt));
    // A group is a range of rows, so its number can be written only after each file has reached
    // its row.
    for (std::size_t g = firstGroup; g < result.groups.size(); ++g) {
        for (std::uint32_t k = result.groups[g].begin; k < result.groups[g].end; ++k)
            result.files[k].group = static_cast<std::uint32_t>(g);
    }
}

}  // namespace vz
