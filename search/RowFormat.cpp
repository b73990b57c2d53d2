/*
 * Turns one result row into one line of text, either tab-separated or CSV. The tab form copies the
 * texts the row already carries, while the CSV form works from the raw stamp and quotes the two
 * names where needed. The CSV columns must stay in the order the header line gives.
 */
#include "search/RowFormat.h"

#include <cstdint>
#include <ctime>
#include <string_view>

namespace vz {

namespace {

constexpr const char* CsvLineBreak = "\r\n";

// Quoted only when it must be: a comma, a quote or a line break inside.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // An inner quote is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// Takes a value of zero or more and keeps its last two digits: 5 gives 05.
std::string TwoDigits(long value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The sign is set apart first, so the divisions see no negative number: -12600 is 210 minutes and
// gives -03:30.
std::string UtcOffsetText(long offsetSeconds) {
    const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    return (offsetSeconds < 0 ? "-" : "+") + TwoDigits(minutes / 60) + ':' +
           TwoDigits(minutes % 60);
}

// Local time with its offset: the same instant the window shows, readable anywhere.
std::string IsoLocalTime(std::int64_t unixSeconds) {
    const std::time_t when = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // A time that cannot be converted leaves its column empty; the row is still written.
    if (localtime_r(&when, &local) == nullptr) return std::string();
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) return std::string();
    return text + UtcOffsetText(local.tm_gmtoff);
}

}  // namespace

std::string TabSeparatedLine(const ResultRow& row) {
    std::string line;
    line += row.ImageIndex == 0 ? '0' : '1';
    line += '\t';
    line += row.Checked ? '1' : '0';
    for (const std::string* field :
         {&row.CrcText, &row.SizeText, &row.DateText, &row.FolderName, &row.FileName}) {
        line += '\t';
        line += *field;
    }
    line += '\n';
    return line;
}

std::string CsvHeaderLine() {
    return std::string("group,checked,size,modified,folder,name") + CsvLineBreak;
}

std::string CsvLine(const ResultRow& row, int groupNumber) {
    std::string line = std::to_string(groupNumber);
    line += row.Checked ? ",1," : ",0,";
    line += std::to_string(row.Stamp.size) + ',';
    line += IsoLocalTime(row.Stamp.mtimeSec) + ',';
    line += CsvField(row.FolderName) + ',';
    line += CsvField(row.FileName);
    line += CsvLineBreak;
    return line;
}

}  // namespace vz
