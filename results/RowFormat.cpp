/*
 * Writes a result file as a tab-separated or CSV line and reads the tab-separated form back. Both
 * writers share one escaping pass, which works on raw bytes and uses the UTF-8 decoder to tell
 * control characters from parts of longer sequences. The CSV path then replaces bytes that are not
 * UTF-8, defuses formulas and quotes, in that order, while a flag passed along records whether the
 * text can still be read back exactly. Reading splits at raw TABs first and unescapes each field
 * afterwards, so an escaped TAB in a name cannot shift the columns.
 */
#include "results/RowFormat.h"

#include <charconv>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "results/ResultTexts.h"

namespace vz {

namespace {

constexpr const char* CsvLineBreak = "\r\n";

// Quoted only when it must be: a comma, a quote or a line break inside.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside is doubled: a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// For values from 0 to 99; higher digits would be dropped.
std::string TwoDigits(long value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string UtcOffsetText(long offsetSeconds) {
    // The sign is taken off first and written separately, so an offset of less than an hour west
    // keeps its minus. For -12600 seconds, 210 minutes give -03:30.
    const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    return (offsetSeconds < 0 ? "-" : "+") + TwoDigits(minutes / 60) + ':' +
           TwoDigits(minutes % 60);
}

// Local time with its offset: the same instant the window shows, readable anywhere.
std::string IsoLocalTime(std::int64_t unixSeconds) {
    const std::time_t when = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // A time that cannot be converted leaves the cell empty; the row is still written.
    if (!LocalTime(when, local)) return std::string();
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) return std::string();
    return text + UtcOffsetText(local.tm_gmtoff);
}

constexpr std::size_t TabSeparatedFields = 7;
constexpr const char* CatalogueMark = "catalogue";

// Length of the well-formed UTF-8 sequence at text[k], or 0 when it is not one.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t k) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(k);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // Leads 0x80 to 0xC1 and those above 0xF4 fall through to 0: they are continuation bytes,
    // overlong forms of ASCII, or beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed ranges here and below shut out overlong forms, such as E0 80 80, and code
        // points past U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end on a truncated
    // sequence.
    if (k + length > text.size()) return 0;
    if (byte(k + 1) < low || byte(k + 1) > high) return 0;
    for (std::size_t i = k + 2; i < k + length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// Each byte that is not part of well-formed UTF-8 becomes U+FFFD; `exact` turns false then.
std::string AsUtf8(std::string_view text, bool& exact) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, k);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // A U+FFFD already in the text is well-formed and leaves the flag alone, so only the
            // flag tells it from a replaced byte.
            exact = false;
            ++k;
        } else {
            out.append(text.substr(k, length));
            k += length;
        }
    }
    return out;
}

void AppendHexEscaped(std::string_view bytes, std::string& out) {
    for (const char byte : bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        out += "\\x";
        out += "0123456789abcdef"[c >> 4];
        out += "0123456789abcdef"[c & 15];
    }
}

// TAB, newline and carriage return by name, the other controls (ESC, DEL...) in hex: none
// reaches a terminal raw. `layout` keeps TAB and newline raw, for a quoted CSV cell.
void AppendAsciiEscaped(unsigned char c, bool layout, std::string& out) {
    switch (c) {
        case '\\':
            // The backslash itself is doubled, or a name holding a literal \t would read back as a
            // TAB.
            out += "\\\\";
            return;
        case '\t':
            out += layout ? "\t" : "\\t";
            return;
        case '\n':
            out += layout ? "\n" : "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            const char byte = static_cast<char>(c);
            if (c < 0x20 || c == 0x7F) {
                AppendHexEscaped(std::string_view(&byte, 1), out);
            } else {
                out += byte;
            }
    }
}

// Walks the text one sequence at a time, so a byte from 0x80 to 0x9F inside a longer character is
// not mistaken for a control. A raw 0x85 becomes \x85, and the pair C2 85 becomes \xc2\x85.
std::string Escaped(std::string_view text, bool layout) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, k);
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (length == 1) {
            AppendAsciiEscaped(c, layout, escaped);
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[k + 1]) <= 0x9F) {
            AppendHexEscaped(text.substr(k, 2), escaped);  // a C1 control as UTF-8
        } else if (length == 0 && c >= 0x80 && c <= 0x9F) {
            AppendHexEscaped(text.substr(k, 1), escaped);  // a raw C1 control
        } else {
            // Other bytes that are not UTF-8, such as 0xFF, pass unchanged one at a time; for CSV,
            // AsUtf8 replaces them later.
            escaped.append(text.substr(k, length == 0 ? 1 : length));
        }
        k += length == 0 ? 1 : length;
    }
    return escaped;
}

// Takes capitals as well, though the writer uses only lower case; -1 means not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A spreadsheet takes a cell that starts so for a formula (OWASP's CSV injection list).
bool StartsLikeAFormula(std::string_view cell) {
    return !cell.empty() && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos;
}

// A single quote before such a cell makes it text; the cell is then not exact.
std::string Neutralised(std::string cell, bool& exact) {
    if (!StartsLikeAFormula(cell)) return cell;
    exact = false;
    return "'" + cell;
}

// A folder or name as its CSV cell holds it: escaped, in UTF-8, never a formula, quoted when
// it must be.
std::string CsvCell(std::string_view text, bool& exact) {
    // The order matters. Escaping first turns a raw C1 byte into readable hex, where AsUtf8 would
    // have replaced it and lost its value. The formula test comes before quoting, because a quoted
    // cell begins with a quote and would hide its first character.
    return CsvField(Neutralised(AsUtf8(Escaped(text, true), exact), exact));
}

std::optional<bool> Flag(std::string_view field) {
    if (field == "0") return false;
    if (field == "1") return true;
    return std::nullopt;
}

}  // namespace

// The fields are views into the line's own storage and must not outlive it. Neighbouring TABs give
// an empty field, and an empty line gives one empty field, so the result is never empty.
std::vector<std::string_view> SplitAtTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

std::string EscapeListField(std::string_view text) {
    return Escaped(text, false);
}

// Undoes Escaped: bytes other than a backslash are copied as they are, and an unknown or cut-off
// escape rejects the whole text.
std::optional<std::string> UnescapeListField(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\') {
            plain += text[k];
            continue;
        }
        if (++k == text.size()) return std::nullopt;
        switch (text[k]) {
            case '\\':
                plain += '\\';
                break;
            case 't':
                plain += '\t';
                break;
            case 'n':
                plain += '\n';
                break;
            case 'r':
                plain += '\r';
                break;
            case 'x': {
                // Both digits must lie within the text before either is read, so \x4 at the end is
                // refused. For \x1b, 1 * 16 + 11 gives byte 27.
                const int high = k + 2 < text.size() ? HexDigit(text[k + 1]) : -1;
                const int low = high >= 0 ? HexDigit(text[k + 2]) : -1;
                if (low < 0) return std::nullopt;
                plain += static_cast<char>(high * 16 + low);
                k += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return plain;
}

// The field order is a contract with ParseTabSeparatedFields, which picks fields by position:
// shade, checked, checksum, size, date, folder, name. Only the last two are escaped.
std::string TabSeparatedLine(const ScanResult& result, std::size_t file,
                             const RegionalFormat& fmt) {
    const ResultFile& row = result.files[file];
    const ResultGroup& group = result.GroupOf(file);
    std::string line;
    line += group.shade == 0 ? '0' : '1';
    line += '\t';
    line += row.checked ? '1' : '0';
    for (const std::string& field :
         {ChecksumText(group.checksum), FormatFileSize(row.stamp.size, fmt),
          FormatFileDate(row.date, fmt)}) {
        line += '\t';
        line += field;
    }
    line += '\t' + EscapeListField(result.FolderOf(file));
    line += '\t' + EscapeListField(row.name);
    if (row.catalogue) line += std::string("\t") + CatalogueMark;
    line += '\n';
    return line;
}

std::optional<ListedRow> ParseTabSeparatedLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return ParseTabSeparatedFields(SplitAtTabs(line));
}

// LABEL:/original/folder/, the label up to the first ":/".
std::optional<ListedRow> CatalogueRow(ListedRow row) {
    const std::size_t colon = row.folder.find(":/");
    // An empty label is refused. BACKUP:/photos/ passes and gives the drive BACKUP, while the
    // folder keeps its label.
    if (colon == std::string::npos || colon == 0 || row.folder.back() != '/') return std::nullopt;
    row.catalogue = true;
    row.drive = row.folder.substr(0, colon);
    return row;
}

std::optional<ListedRow> ParseTabSeparatedFields(const std::vector<std::string_view>& fields) {
    if (fields.size() == TabSeparatedFields + 1 && fields.back() == CatalogueMark) {
        std::vector<std::string_view> own(fields.begin(), fields.end() - 1);
        own[5] = "/";  // checked as a local row but for the folder
        std::optional<ListedRow> row = ParseTabSeparatedFields(own);
        std::optional<std::string> folder = UnescapeListField(fields[5]);
        if (!row || !folder) return std::nullopt;
        row->folder = std::move(*folder);
        return CatalogueRow(std::move(*row));
    }
    if (fields.size() != TabSeparatedFields) return std::nullopt;
    const std::optional<bool> shade = Flag(fields[0]);
    const std::optional<bool> checked = Flag(fields[1]);
    std::optional<std::string> folder = UnescapeListField(fields[5]);
    std::optional<std::string> name = UnescapeListField(fields[6]);
    if (!shade || !checked || !folder || !name) return std::nullopt;
    // Folder and name are tested after unescaping, so a slash written as \x2f in a name is caught
    // too.
    if (folder->empty() || folder->front() != '/' || folder->back() != '/') return std::nullopt;
    if (name->empty() || name->find('/') != std::string::npos) return std::nullopt;
    // These would name the folder itself or its parent instead of a file in it.
    if (*name == "." || *name == "..") return std::nullopt;
    std::uint32_t checksum = 0;
    // Without a leading number, or on overflow, from_chars leaves the 0 set above. The size and
    // date fields are not looked at here.
    std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), checksum);
    ListedRow row;
    row.shade = *shade ? 1 : 0;
    row.checked = *checked;
    row.checksum = checksum;
    row.folder = std::move(*folder);
    row.name = std::move(*name);
    return row;
}

std::string CsvHeaderLine() {
    return std::string("group,checked,size,modified,folder,name,exact") + CsvLineBreak;
}

// Size and time come from the stamp as a plain byte count and ISO time, so unlike the
// tab-separated line this one needs no regional format.
std::string CsvLine(const ScanResult& result, std::size_t file) {
    const ResultFile& row = result.files[file];
    std::string line = std::to_string(row.group + 1);
    line += row.checked ? ",1," : ",0,";
    line += std::to_string(row.stamp.size) + ',';
    line += IsoLocalTime(row.stamp.mtimeSec) + ',';
    // Shared by both cells and only ever turned false, so one inexact cell marks the whole row.
    bool exact = true;
    line += CsvCell(result.FolderOf(file), exact) + ',';
    line += CsvCell(row.name, exact);
    line += exact ? ",1" : ",0";
    line += CsvLineBreak;
    return line;
}

}  // namespace vz
