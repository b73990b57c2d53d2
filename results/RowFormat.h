#pragma once
// The text forms of a result file, one line each, for the tool's output and saved lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "results/ScanResult.h"

namespace vz {

enum class RowFormat {
    // Shade, checked, checksum, size and date as the window shows them, folder, name.
    TabSeparated,
    // RFC 4180 in UTF-8, with a header line: group number, checked, size in bytes,
    // modification time (ISO 8601 local time with its offset), folder, name, and whether
    // folder and name, their escapes read back, are exact (1) or had bytes that are not UTF-8,
    // each written as U+FFFD (0). Folder and name are escaped as in the tab-separated line,
    // but TAB and newline, which a quoted cell holds, stay raw.
    Csv,
};

// Each ends with its line break. In the tab-separated line the folder and the name are escaped
// (EscapeListField), so a name cannot break a line, shift a column or drive a terminal; other
// bytes stay raw. A catalogue's copy has an eighth field, "catalogue", so no reader that takes
// the seven fields of a file here acts on it. In the CSV line a folder or name that a spreadsheet
// would take for a formula gets a single quote before it, and its row's exact column says 0.
std::string TabSeparatedLine(const ScanResult& result, std::size_t file, const RegionalFormat& fmt);

// Backslash, TAB, newline and carriage return as \\, \t, \n and \r; every other control byte
// (C0, DEL, and C1 whether raw or as UTF-8) as \x and two hex digits. Paths in the tools'
// messages are written so too.
std::string EscapeListField(std::string_view text);
std::optional<std::string> UnescapeListField(std::string_view text);  // none: a bad escape

// A tab-separated line read back, as vevizodav-remove takes it (the user may have edited the
// checked column). None when the line is not such a row or its path is not absolute.
struct ListedRow {
    int shade = 0;
    bool checked = false;
    std::uint32_t checksum = 0;  // 0 as well when the column is not a number
    std::string folder;          // ends with '/'
    std::string name;
    // A catalogue's copy: its folder is `drive`:/original/folder/ and names nothing here.
    bool catalogue = false;
    std::string drive;
};
std::optional<ListedRow> ParseTabSeparatedLine(std::string_view line);
// The same for the fields of a line already split (SplitAtTabs), so a reader splits it once.
std::optional<ListedRow> ParseTabSeparatedFields(const std::vector<std::string_view>& fields);
std::string CsvHeaderLine();
// Groups are numbered from 1.
std::string CsvLine(const ScanResult& result, std::size_t file);

// The fields of a list line, split at every TAB.
std::vector<std::string_view> SplitAtTabs(std::string_view line);

}  // namespace vz
