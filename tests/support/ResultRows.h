#pragma once
// A scan result file by file, with the texts the window shows for it, so that tests can
// compare whole lists at a glance.
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "results/ResultTexts.h"
#include "results/ScanResult.h"

namespace vz {

struct ResultRow {
    std::string FileName;
    std::string SizeText;
    std::string DateText;
    std::string FolderName;
    std::string CrcText;
    int Group = 0;  // the group's place in the result
    int ImageIndex = 0;
    bool Checked = false;
    std::string PathBytes;
    FileStamp Stamp;
};

inline ResultRow RowOf(const ScanResult& result, std::size_t i, const RegionalFormat& fmt = {}) {
    const ResultFile& file = result.files[i];
    ResultRow row;
    row.FileName = file.name;
    row.SizeText = FormatFileSize(file.stamp.size, fmt);
    row.DateText = FormatFileDate(file.date, fmt);
    row.FolderName = result.FolderOf(i);
    row.CrcText = ChecksumText(result.GroupOf(i).checksum);
    row.Group = static_cast<int>(file.group);
    row.ImageIndex = result.GroupOf(i).shade;
    row.Checked = file.checked;
    row.PathBytes = result.Path(i);
    row.Stamp = file.stamp;
    return row;
}

inline std::vector<ResultRow> RowsOf(const ScanResult& result, const RegionalFormat& fmt = {}) {
    std::vector<ResultRow> rows;
    for (std::size_t i = 0; i < result.files.size(); ++i) rows.push_back(RowOf(result, i, fmt));
    return rows;
}

// A result made by hand: each inner list one group, each name "folder/name" under /d/.
struct HandFile {
    std::string path;
    bool checked = false;
    std::int64_t mtimeSec = 0;
    std::int64_t size = 1;
    std::int64_t mtimeNsec = 0;
};
inline ScanResult ResultOf(const std::vector<std::vector<HandFile>>& groups) {
    ScanResult result;
    std::uint32_t checksum = 0;
    for (const std::vector<HandFile>& group : groups) {
        result.StartGroup(++checksum);
        for (const HandFile& hand : group) {
            ResultFile file;
            const std::size_t slash = hand.path.rfind('/');
            file.name = hand.path.substr(slash + 1);
            file.checked = hand.checked;
            file.stamp.size = hand.size;
            file.stamp.mtimeSec = hand.mtimeSec;
            file.stamp.mtimeNsec = hand.mtimeNsec;
            result.AddFile(hand.path.substr(0, slash + 1), file);
        }
    }
    return result;
}

// A result's marks at a glance: '+' checked, '-' not, groups apart by '|'.
inline std::string Marks(const ScanResult& result) {
    std::string text;
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        if (i > 0 && result.files[i].group != result.files[i - 1].group) text += '|';
        text += result.files[i].checked ? '+' : '-';
    }
    return text;
}

}  // namespace vz
