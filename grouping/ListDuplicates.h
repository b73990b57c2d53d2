#pragma once
// Grouping of equal checksums into the groups of a scan result.
#include <functional>
#include <string>
#include <vector>

#include "compare/ProofClasses.h"
#include "results/ScanResult.h"
#include "walk/CandidateLists.h"
#include "walk/Rounding.h"

namespace vz {

class GroupingObserver {
public:
    virtual ~GroupingObserver() = default;
    virtual void SetProgressVisible(bool visible) = 0;
    virtual void SetProgress(int percent) = 0;  // followed by processing pending events
    // Called now and then while the checksums are sorted, before any progress is shown.
    virtual void ProcessPendingEvents() {}
};

// The progress bar, shown while rows are added and hidden on every way out.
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

// i of count as a whole percentage, halves to even.
inline int PercentRoundedHalfEven(std::size_t i, std::size_t count) {
    return static_cast<int>(DivideRoundedHalfEven<std::size_t>(i * 100, count));
}

// Sorts the records' checksums (SortedCrcTable), then adds the groups to `result`. The sort is
// unstable on purpose: its exchanges decide which copy of a group stays unchecked, as users have
// always seen it. `classes` keeps files whose checksums agree but whose bytes differ apart.
void ListDuplicates(const CandidateLists& lists, const ProofClasses& classes,
                    GroupingObserver& observer, ScanResult& result);

// How many of `count` sorted entries are in runs of two or more, `same` telling whether two
// entries belong to one run: at most the rows the grouping adds.
std::size_t RowsInRuns(std::size_t count,
                       const std::function<bool(std::size_t, std::size_t)>& same);
// Room for `rows` more files, made at once: a result grown a file at a time holds up to twice
// its files' room, and for a moment the old room too.
void ReserveRows(ScanResult& result, std::size_t rows);

// Adds record `record` of `lists` to the last group of `result`.
void AddResultFile(const CandidateLists& lists, std::size_t record, bool checked,
                   ScanResult& result);

}  // namespace vz
