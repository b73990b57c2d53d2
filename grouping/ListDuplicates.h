#pragma once
// Grouping of equal checksums into result rows.
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "walk/CandidateLists.h"
#include "walk/ProofClasses.h"
#include "walk/Rounding.h"

namespace vz {

struct ResultRow {
    std::string FileName;    // shown: the name after the last '/'
    std::string SizeText;    // FormatFileSize
    std::string DateText;    // FormatFileDate
    std::string FolderName;  // folder ending with '/'
    std::string CrcText;     // checksum text
    // Smart Select compares neighbours by this: the checksum text, with a suffix for every
    // further group of files whose CRC-32 collides with an earlier group's.
    std::string GroupKey;
    int ImageIndex = 0;  // group shade, 0 or 1
    bool Checked = false;
    std::string PathBytes;   // the true path, for deletion
    FileStamp Stamp;         // what deletion checks again
    std::string KeptReason;  // why the last removal left the file, when it did
};

class GroupingObserver {
public:
    virtual ~GroupingObserver() = default;
    virtual void AddRow(ResultRow row) = 0;  // a checked row also becomes the selected one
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

// Fills lists.FileCrcs from the records and sorts it, then reports rows. The sort is unstable on
// purpose: its exchanges decide which copy of a group stays unchecked, as users have always seen
// it.
// `classes` keeps files whose checksums agree but whose bytes differ apart.
void ListDuplicates(CandidateLists& lists, const ProofClasses& classes, GroupingObserver& observer,
                    const RegionalFormat& fmt);
void SortCrcEntries(std::vector<CrcEntry>& entries, std::function<void()> pause = nullptr);

// The row of one record; `groupKey` is what Smart Select compares neighbours by.
ResultRow MakeResultRow(const CandidateLists& lists, std::size_t record, const std::string& crcText,
                        const std::string& groupKey, int shade, bool checked,
                        const RegionalFormat& fmt);

std::string FormatFileSize(std::int64_t size, const RegionalFormat& fmt);
std::string FormatFileDate(std::int32_t packed, const RegionalFormat& fmt);

}  // namespace vz
