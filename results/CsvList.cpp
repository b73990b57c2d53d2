/*
 * Turns the records of a CSV list into groups of files, checking the fields of a record before any
 * of it reaches the result. A record passes three steps in a fixed order: its bytes are split into
 * fields, the escapes of its folder and name are read back, and the fields are checked and
 * converted. The steps share one problem text, empty while the record is good, so the first step
 * to fail gives the reason. The reading loop drives them, keeps the line number for messages, and
 * decides where one group ends and the next begins.
 */
#include "results/CsvList.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/DateTime.h"
#include "results/RowFormat.h"

namespace vz {

namespace {

struct CsvRow {
    bool checked = false;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
    bool exact = false;
};

// In the order of the columns, and unscoped so that a name serves directly as an index into a
// record's fields.
enum Field {
    GroupField,
    CheckedField,
    SizeField,
    ModifiedField,
    FolderField,
    NameField,
    ExactField
};
constexpr std::size_t FieldCount = 7;

// Takes the whole text or nothing. from_chars stops at the first character it cannot use, so "12x"
// is caught by `stop != end`; a value too large for the type comes back as an error; a leading
// minus, which a signed type would accept, is refused, "-0" included.
template <typename Number>
std::optional<Number> Decimal(const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] == '-' || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<bool> Flag(const std::string& field) {
    if (field == "0") return false;
    if (field == "1") return true;
    return std::nullopt;
}

// "YYYY-MM-DDTHH:MM:SS+HH:MM" as the writer puts it, in seconds since the epoch.
std::optional<std::int64_t> IsoSeconds(const std::string& text) {
    // The length is tested first, so that the fixed positions read after it exist.
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || (text[19] != '+' && text[19] != '-') ||
        text[22] != ':')
        return std::nullopt;
    const auto part = [&text](std::size_t at, std::size_t length) {
        return Decimal<std::int64_t>(text.substr(at, length));
    };
    const auto year = part(0, 4), month = part(5, 2), day = part(8, 2), hour = part(11, 2),
               minute = part(14, 2), second = part(17, 2), offsetHours = part(20, 2),
               offsetMinutes = part(23, 2);
    if (!year || !month || !day || !hour || !minute || !second || !offsetHours || !offsetMinutes)
        return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
        *second > 60)
        return std::nullopt;
    // With "1970-01-02T01:30:00+02:00", `local` is 86400 + 5400 = 91800 and `offset` is 7200,
    // giving 84600: the offset of a zone ahead of UTC is taken away, that of one behind is added.
    const std::int64_t offset = (*offsetHours * 60 + *offsetMinutes) * 60;
    const std::int64_t local =
        DaysFromCivil(*year, static_cast<int>(*month), static_cast<int>(*day)) * 86400 +
        *hour * 3600 + *minute * 60 + *second;
    return text[19] == '+' ? local - offset : local + offset;
}

std::string PathProblem(const std::string& folder, const std::string& name) {
    // Both ends must be slashes because the path is the folder and the name joined with nothing
    // between; "/" alone passes.
    if (folder.empty() || folder.front() != '/' || folder.back() != '/')
        return "its folder is not an absolute folder";
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return "its name is not a file name";
    if ((folder + name).find('\0') != std::string::npos) return "its path holds a NUL byte";
    // PATH_MAX counts the terminating NUL, so a path of exactly that many bytes is already too
    // long.
    if (folder.size() + name.size() >= PATH_MAX) return PathLongerThanPathMax;
    return "";
}

// One record, quoted fields holding commas, quotes and line breaks as RFC 4180 has them; the
// record ends at a line break outside quotes. `lines` counts the line breaks read. False at
// the end of the list; `problem` says why a record cannot be one. Of a record longer than any
// row nothing is held past that length, and the rest is passed over.
bool ReadRecord(std::FILE* in, std::vector<std::string>& fields, long& lines,
                std::string& problem) {
    fields.assign(1, std::string());
    std::size_t length = 0;
    bool quoted = false, any = false, empty = true;  // `empty`: the field so far
    const auto add = [&](char c) {
        empty = false;
        if (length <= LongestRow) fields.back() += c;
    };
    for (int c; (c = std::getc(in)) != EOF;) {
        any = true;
        // True at one byte of the record, so the problem is set once. Past it nothing more is
        // stored, but quotes are still followed, since a line break inside them does not end the
        // record.
        if (++length == LongestRow + 1) problem = LongerThanAnyRow;
        if (c == '\n') ++lines;
        if (quoted) {
            if (c != '"') {
                add(static_cast<char>(c));
                continue;
            }
            // A quote inside quotes is half of a doubled one or the closing one, and the next byte
            // decides. Any other byte is put back, so that a comma or line break after the closing
            // quote is handled and counted by the loop.
            const int next = std::getc(in);
            if (next == '"') {
                add('"');
                continue;
            }
            if (next != EOF) std::ungetc(next, in);
            quoted = false;
        } else if (c == '"' && empty) {
            quoted = true;
        } else if (c == ',') {
            if (length <= LongestRow) fields.emplace_back();
            empty = true;
        } else if (c == '\n') {
            // The '\r' of a "\r\n" ending has gone into the last field by now; left there, an
            // exact flag would read as "1\r" and be refused.
            if (!fields.back().empty() && fields.back().back() == '\r') fields.back().pop_back();
            return true;
        } else {
            add(static_cast<char>(c));
        }
    }
    if (quoted && problem.empty()) problem = "a quoted field is not closed";
    // A last record without a line break still counts.
    return any;
}

// The folder and name with their escapes read back; "" or why they cannot be.
std::string UnescapePath(std::vector<std::string>& fields) {
    if (fields.size() != FieldCount) return "";  // told by CsvRowProblem
    for (const Field field : {FolderField, NameField}) {
        std::optional<std::string> plain = UnescapeListField(fields[field]);
        if (!plain) return "its folder or name has a backslash that is not an escape";
        fields[field] = std::move(*plain);
    }
    return "";
}

// Why a record is not a row, or "" with its values in `row`: each field is read once.
std::string ReadCsvRow(const std::vector<std::string>& fields, CsvRow& row) {
    if (fields.size() != FieldCount) return "its fields are not those of a row";
    const std::optional<std::uint32_t> group = Decimal<std::uint32_t>(fields[GroupField]);
    if (!group || *group == 0) return "its group is not a number from 1";
    const std::optional<bool> checked = Flag(fields[CheckedField]);
    if (!checked) return "its checked field is not 0 or 1";
    const std::optional<std::int64_t> size = Decimal<std::int64_t>(fields[SizeField]);
    if (!size) return "its size is not a number of bytes";
    const std::optional<std::int64_t> modified = IsoSeconds(fields[ModifiedField]);
    if (!modified) return "its modification time is not ISO 8601";
    const std::optional<bool> exact = Flag(fields[ExactField]);
    if (!exact) return "its exact field is not 0 or 1";
    if (std::string problem = PathProblem(fields[FolderField], fields[NameField]); !problem.empty())
        return problem;
    // Written after all the checks, so a refused record leaves `row` as it was.
    row = CsvRow{*checked, *size, *modified, *exact};
    return "";
}

}  // namespace

bool IsCsvHeader(const std::string& line) {
    const std::string header = CsvHeaderLine();  // ends with "\r\n"
    return line == header.substr(0, header.size() - 1) ||
           line == header.substr(0, header.size() - 2);
}

std::string CsvRowProblem(const std::vector<std::string>& fields) {
    CsvRow row;
    return ReadCsvRow(fields, row);
}

bool ReadCsvRows(std::FILE* in, ListedFiles& list, std::string& error) {
    list.stamped = true;
    std::vector<std::string> fields;
    std::string lastGroup, problem;  // groups told apart as written, as they always were
    CsvRow row;
    for (long line = 2;;) {  // the header is line 1
        long lines = 0;
        problem.clear();
        if (!ReadRecord(in, fields, lines, problem)) break;
        if (problem.empty()) problem = UnescapePath(fields);
        if (problem.empty()) problem = ReadCsvRow(fields, row);
        if (!problem.empty()) {
            // When the list agrees to leave the record alone, reading goes on after it and
            // `lastGroup` stays; otherwise the whole read fails.
            if (!list.LeaveAlone(line, problem)) {
                error =
                    "line " + std::to_string(line) + " is not a row of a listed scan: " + problem;
                return false;
            }
            line += lines;
            continue;
        }
        // Only the row before is compared, so the rows of a group must stand together: a number
        // that comes back after another one starts a new group.
        if (list.result.groups.empty() || fields[GroupField] != lastGroup)
            list.result.StartGroup(0);
        lastGroup = fields[GroupField];
        ResultFile file;
        file.name = std::move(fields[NameField]);
        file.checked = row.checked;
        file.stamp.size = row.size;
        file.stamp.mtimeSec = row.modified;
        // The size before AddFile is the index this file is about to get, so this must come first.
        if (!row.exact)
            list.inexact.push_back(static_cast<std::uint32_t>(list.result.files.size()));
        list.result.AddFile(fields[FolderField], std::move(file));
        line += lines;
    }
    // getc gives EOF for a failed read as well as for the end, and this tells them apart.
    if (std::ferror(in)) {
        error = std::string("reading: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vz
