#pragma once
// The text forms of a result row, one line each, for the tool's output and saved lists.
#include <string>

#include "search/ListDuplicates.h"

namespace vz {

enum class RowFormat {
    // Shade, checked, checksum, size and date as the window shows them, folder, name.
    TabSeparated,
    // RFC 4180, with a header line: group number, checked, size in bytes, modification time
    // (ISO 8601 local time with its offset), folder, name.
    Csv,
};

// Each ends with its line break; names are written as the raw bytes the file system holds.
std::string TabSeparatedLine(const ResultRow& row);
std::string CsvHeaderLine();
std::string CsvLine(const ResultRow& row, int groupNumber);

}  // namespace vz
