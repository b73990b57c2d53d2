#pragma once
// Grouping of equal checksums into result rows.
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "search/CandidateLists.h"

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

// Fills lists.FileCrcs from the records and sorts it, then reports rows. The sort is unstable on
// purpose: its exchanges decide which copy of a group stays unchecked, as users have always seen
// it.
void ListDuplicates(CandidateLists& lists, GroupingObserver& observer, const RegionalFormat& fmt);
void SortCrcEntries(std::vector<CrcEntry>& entries, std::function<void()> pause = nullptr);

std::string FormatFileSize(std::int64_t size, const RegionalFormat& fmt);
std::string FormatFileDate(std::int32_t packed, const RegionalFormat& fmt);

}  // namespace vz
