#include "results/RemovalList.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "results/CsvList.h"
#include "results/RowFormat.h"

namespace vz {

namespace {

constexpr std::size_t ChecksumField = 2, SizeField = 3, DateField = 4;
constexpr std::size_t LongestDate = 64;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t LeadingDigits(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) ++n;
    return n;
}

// A CRC-32 as unsigned decimal: "0" to "4294967295", no sign, no leading zero.
bool IsChecksum(std::string_view text) {
    if (text.empty() || text.size() > 10 || LeadingDigits(text) != text.size()) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    return std::stoull(std::string(text)) <= 0xFFFFFFFFull;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "123 Bytes", or two decimals and KB or MB, with the decimal separator of the locale the list
// was made in (one to four bytes, no digit and no space).
bool IsSize(std::string_view text) {
    const std::size_t whole = LeadingDigits(text);
    if (whole == 0) return false;
    if (text.substr(whole) == " Bytes") return true;
    if (!EndsWith(text, " KB") && !EndsWith(text, " MB")) return false;
    const std::string_view rest = text.substr(whole, text.size() - whole - 3);
    if (rest.size() < 3 || rest.size() > 6) return false;
    const std::string_view separator = rest.substr(0, rest.size() - 2);
    if (LeadingDigits(rest.substr(separator.size())) != 2) return false;
    return separator.find_first_of("0123456789 ") == std::string_view::npos;
}

// The regional format of the list's maker is not known here: some digits, no control byte.
bool IsDate(std::string_view text) {
    if (text.empty() || text.size() > LongestDate) return false;
    bool digit = false;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        digit = digit || IsDigit(c);
    }
    return digit;
}

std::string ColumnProblem(const std::vector<std::string_view>& fields) {
    if (!IsChecksum(fields[ChecksumField])) return "its checksum is not a CRC-32 in decimal";
    if (!IsSize(fields[SizeField])) return "its size is not written as vevizodav-scan writes it";
    if (!IsDate(fields[DateField])) return "its date is not a date";
    return "";
}

// Why `line` is not a row, or "" with the row in `row`: the line is split and read once.
std::string ReadRow(std::string_view line, ListedRow& row) {
    if (line.size() > LongestRow) return LongerThanAnyRow;
    if (line.find('\0') != std::string_view::npos) return "it holds a NUL byte";
    if (!line.empty() && line.back() == '\r') return "it ends with a carriage return";
    if (line.find('\r') != std::string_view::npos) return "it holds a raw carriage return";
    const std::vector<std::string_view> fields = SplitAtTabs(line);
    std::optional<ListedRow> parsed = ParseTabSeparatedFields(fields);
    if (!parsed) return "its fields are not those of a row";
    if (parsed->folder.find('\0') != std::string::npos ||
        parsed->name.find('\0') != std::string::npos)
        return "its path holds a NUL byte";
    if (std::string problem = ColumnProblem(fields); !problem.empty()) return problem;
    if (parsed->catalogue && parsed->checked)
        return "it is a catalogue's copy, which is never checked: it is not here";
    if (parsed->folder.size() + parsed->name.size() >= PATH_MAX) return PathLongerThanPathMax;
    row = std::move(*parsed);
    return "";
}

// Reads up to the line break, holding at most LongestRow + 1 bytes (the rest of a longer line
// is passed over); false at the end of the list.
bool ReadLine(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(in)) != EOF) {
        if (c == '\n') return true;
        if (line.size() <= LongestRow) line += static_cast<char>(c);
    }
    return !line.empty();
}

bool ReadFailed(std::string& error) {
    error = std::string("reading: ") + std::strerror(errno);
    return false;
}

}  // namespace

std::string RowProblem(std::string_view line) {
    ListedRow row;
    return ReadRow(line, row);
}

bool ReadRemovalList(std::FILE* in, ListedFiles& list, std::string& error) {
    std::string line;
    line.reserve(LongestRow + 1);
    if (!ReadLine(in, line)) return !std::ferror(in) || ReadFailed(error);
    if (IsCsvHeader(line)) return ReadCsvRows(in, list, error);
    long number = 1;
    int lastShade = -1;
    std::uint32_t lastChecksum = 0;
    ListedRow row;
    do {
        if (const std::string problem = ReadRow(line, row); !problem.empty()) {
            if (!list.LeaveAlone(number, problem)) {
                error = "line " + std::to_string(number) +
                        " is not a row of vevizodav-scan: " + problem;
                return false;
            }
            ++number;
            continue;
        }
        if (row.shade != lastShade || row.checksum != lastChecksum)
            list.result.StartGroup(row.checksum);
        lastShade = row.shade;
        lastChecksum = row.checksum;
        if (row.catalogue) {
            const auto group = static_cast<std::uint32_t>(list.result.groups.size() - 1);
            list.catalogueCopies.push_back(CatalogueCopyRow{group, std::move(row.drive)});
            ++number;
            continue;
        }
        ResultFile file;
        file.name = std::move(row.name);
        file.checked = row.checked;
        list.result.AddFile(row.folder, std::move(file));
        ++number;
    } while (ReadLine(in, line));
    return !std::ferror(in) || ReadFailed(error);
}

}  // namespace vz
