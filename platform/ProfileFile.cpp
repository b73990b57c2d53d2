/*
 * Edits INI text as a list of lines, so that whatever is not changed goes back byte for byte. A
 * read parses the file, finds the first section of the given name and looks up each key inside it.
 * A write checks its entries before touching the disk, resolves a symbolic link, applies the
 * entries one after another to the parsed document and hands the joined text to
 * ReplaceFileContents as a single replacement. Integer parsing stands apart and works on text the
 * caller already has.
 */
#include "platform/ProfileFile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/SafeReplace.h"

namespace vz {

namespace {

// One line of the file; the text keeps a carriage return of a CRLF ending.
struct Line {
    std::string text;
    // False just for a last line that the file leaves unterminated.
    bool newline = false;
};

// Joining the parts in order gives back the parsed bytes, so untouched lines survive a round trip.
struct Document {
    std::string byteOrderMark;
    std::vector<Line> lines;
};

// The carriage return counts as a blank, so names and values from a CRLF file come out without it.
const char kBlanks[] = " \t\r\v\f";
const std::string kUtf8Bom = "\xEF\xBB\xBF";

std::string Trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds ASCII letters alone, whatever the locale; other bytes, such as those of accented UTF-8
// letters, must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Text after the first closing bracket is ignored: "[Main] ; note" gives "Main". "[]" gives an
// empty name, which still starts a section, unlike nullopt.
std::optional<std::string> SectionName(const Line& line) {
    const std::string t = Trim(line.text);
    const std::size_t close = t.find(']');
    if (t.empty() || t[0] != '[' || close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// The first equals sign ends the key, so "a=b=c" has the key "a" and the value "b=c". A header
// such as "[a=b]" is no key.
std::optional<std::string> KeyName(const Line& line) {
    const std::size_t eq = line.text.find('=');
    if (eq == std::string::npos || SectionName(line)) return std::nullopt;
    std::string key = Trim(line.text.substr(0, eq));
    if (key.empty()) return std::nullopt;
    return key;
}

// Needs a line that KeyName accepted: with no equals sign, npos + 1 wraps to 0 and the whole line
// would come back as the value.
std::string ValueOf(const Line& line) {
    return Trim(line.text.substr(line.text.find('=') + 1));
}

Document Parse(const std::string& content) {
    Document doc;
    std::size_t pos = 0;
    if (content.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) {
        doc.byteOrderMark = kUtf8Bom;
        pos = kUtf8Bom.size();
    }
    while (pos < content.size()) {
        const std::size_t nl = content.find('\n', pos);
        const std::size_t end = nl == std::string::npos ? content.size() : nl;
        doc.lines.push_back({content.substr(pos, end - pos), nl != std::string::npos});
        // Steps past the newline, or past the end after an unterminated last line. A final newline
        // adds no empty line: "a\n" is one line, "a\n\n" is two.
        pos = end + 1;
    }
    return doc;
}

std::string Join(const Document& doc) {
    std::string out = doc.byteOrderMark;
    for (const Line& line : doc.lines) {
        out += line.text;
        if (line.newline) out += '\n';
    }
    return out;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The first match wins; a later section of the same name is neither read nor changed.
std::size_t FindSection(const Document& doc, const std::string& section) {
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const auto name = SectionName(doc.lines[i]);
        if (name && SameName(*name, section)) return i;
    }
    return kNone;
}

// One past the section's last line: the index of the next header, or the line count for the final
// section.
std::size_t SectionEnd(const Document& doc, std::size_t header) {
    std::size_t i = header + 1;
    while (i < doc.lines.size() && !SectionName(doc.lines[i])) ++i;
    return i;
}

std::size_t FindKey(const Document& doc, std::size_t header, const std::string& key) {
    const std::size_t end = SectionEnd(doc, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto name = KeyName(doc.lines[i]);
        if (name && SameName(*name, key)) return i;
    }
    return kNone;
}

// New lines follow the file's own line ending.
Line NewLine(const Document& doc, const std::string& text) {
    // Judged by the first line alone; an empty document gets plain newlines.
    const bool crlf = !doc.lines.empty() && doc.lines[0].newline && !doc.lines[0].text.empty() &&
                      doc.lines[0].text.back() == '\r';
    return {crlf ? text + '\r' : text, true};
}

// The value is replaced in place; the key's spelling, its indentation and the blanks around
// the equals sign stay as they were.
void ReplaceValue(Line& line, const std::string& value) {
    const std::string& t = line.text;
    // Setting "new" in " Key = old \r" replaces just "old": start stops after the blank behind the
    // equals sign, end before the trailing blank and carriage return.
    std::size_t start = t.find('=') + 1;
    while (start < t.size() && (t[start] == ' ' || t[start] == '\t')) ++start;
    std::size_t end = t.size();
    while (end > start && std::string(kBlanks).find(t[end - 1]) != std::string::npos) --end;
    // The right side is built in full before the assignment, which matters because t refers to the
    // string being assigned.
    line.text = t.substr(0, start) + value + t.substr(end);
}

void InsertLine(Document& doc, std::size_t at, const Line& line) {
    if (at > 0) {
        Line& before = doc.lines[at - 1];
        // An unterminated last line would otherwise run into the inserted one: "a=1" and "b=2"
        // would become "a=1b=2".
        if (!before.newline) before = NewLine(doc, before.text);
    }
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

void SetKey(Document& doc, const std::string& section, const std::string& key,
            const std::string& value) {
    const std::size_t header = FindSection(doc, section);
    if (header == kNone) {
        InsertLine(doc, doc.lines.size(), NewLine(doc, "[" + section + "]"));
        InsertLine(doc, doc.lines.size(), NewLine(doc, key + "=" + value));
        return;
    }
    const std::size_t found = FindKey(doc, header, key);
    if (found != kNone) {
        ReplaceValue(doc.lines[found], value);
        return;
    }
    // A new key goes after the section's last non-blank line, so the blank lines before the next
    // header stay there. With "[a]", "x=1", "", "[b]" the end is 3 and the key is inserted at 2.
    std::size_t at = SectionEnd(doc, header);
    while (at > header + 1 && Trim(doc.lines[at - 1].text).empty()) --at;
    InsertLine(doc, at, NewLine(doc, key + "=" + value));
}

// A settings file that is a symbolic link is updated at its target, so the link survives.
bool ResolveLink(const std::string& file, std::string& target) {
    struct stat st {};
    target = file;
    // A file that is missing or cannot be examined passes through under its own name; the read
    // that follows decides what to do about it.
    if (lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    // Null for a link whose target does not exist, which makes the write fail. Otherwise realpath
    // allocates the result and it must be freed here.
    char* resolved = realpath(file.c_str(), nullptr);
    if (resolved == nullptr) return false;
    target = resolved;
    std::free(resolved);
    return true;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// Names and values that would change the line structure are refused rather than written.
bool FitsOnItsLine(const std::string& section, const std::string& key, const std::string& value) {
    const std::string trimmedKey = Trim(key);
    // Each test guards the way the line is read back: the key "a=b" would return as "a", the key
    // "[x]" as a header, and the section "a]b" as "a".
    return !trimmedKey.empty() && trimmedKey[0] != '[' && key.find('=') == std::string::npos &&
           section.find(']') == std::string::npos && !HasLineBreak(section) && !HasLineBreak(key) &&
           !HasLineBreak(value);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> ParseHexPattern(const std::string& digits) {
    // Eight digits fill 32 bits, so the shifts below never push a digit out.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

std::optional<std::int64_t> ParseDecimal(const std::string& digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The cap keeps long digit strings from overflowing. 2147483648 itself passes, since
        // "-2147483648" needs it; 2147483649 becomes 2^32, which the caller's range check refuses
        // under either sign.
        if (value > std::int64_t{1} << 31) value = std::int64_t{1} << 32;  // out of range anyway
    }
    return value;
}

std::size_t HexPrefixLength(const std::string& s, std::size_t pos) {
    if (pos < s.size() && (s[pos] == '$' || s[pos] == 'x' || s[pos] == 'X')) return 1;
    if (pos + 1 < s.size() && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) return 2;
    return 0;
}

}  // namespace

std::vector<std::optional<std::string>> ReadProfileStrings(const std::string& file,
                                                           const std::string& section,
                                                           const std::vector<std::string>& keys) {
    std::vector<std::optional<std::string>> values(keys.size());
    std::string content;
    struct stat st {};
    // A missing or unreadable file looks the same to the caller as a file without the keys.
    if (ReadWholeFile(file, content, st) != WholeFileRead::Ok) return values;
    const Document doc = Parse(content);
    const std::size_t header = FindSection(doc, section);
    if (header == kNone) return values;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::size_t found = FindKey(doc, header, keys[k]);
        if (found != kNone) values[k] = ValueOf(doc.lines[found]);
    }
    return values;
}

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key) {
    return ReadProfileStrings(file, section, {key}).front();
}

bool WriteProfileStrings(const std::string& file, const std::string& section,
                         const ProfileEntries& entries) {
    if (file.empty()) return false;
    for (const auto& [key, value] : entries)
        if (!FitsOnItsLine(section, key, value)) return false;
    std::string target;
    if (!ResolveLink(file, target)) return false;
    std::string content;
    struct stat old {};
    const WholeFileRead read = ReadWholeFile(target, content, old);
    // A missing file goes on as an empty document, but a failed read must stop here: writing would
    // replace the old settings with just the new entries.
    if (read == WholeFileRead::Failed) return false;
    Document doc = Parse(content);
    // Applied in order, so for a key given twice the last value stays.
    for (const auto& [key, value] : entries) SetKey(doc, Trim(section), Trim(key), Trim(value));
    return ReplaceFileContents(target, Join(doc), read == WholeFileRead::Ok ? &old : nullptr);
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    return WriteProfileStrings(file, section, {{key, value}});
}

// Only spaces are skipped in front and nothing may follow the digits: " 12" gives 12, "12 " gives
// nullopt, and so does a lone sign.
std::optional<int> ParseProfileInt(const std::string& text) {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) return std::nullopt;
    const bool negative = text[pos] == '-';
    if (text[pos] == '-' || text[pos] == '+') ++pos;
    if (const std::size_t prefix = HexPrefixLength(text, pos)) {
        const auto pattern = ParseHexPattern(text.substr(pos + prefix));
        if (!pattern) return std::nullopt;
        // Unsigned negation wraps instead of overflowing: "-0x1" becomes 0xFFFFFFFF, read as -1,
        // just as "$FFFFFFFF" is.
        const std::uint32_t signedPattern = negative ? 0u - *pattern : *pattern;
        return static_cast<int>(static_cast<std::int32_t>(signedPattern));
    }
    const auto magnitude = ParseDecimal(text.substr(pos));
    if (!magnitude) return std::nullopt;
    const std::int64_t value = negative ? -*magnitude : *magnitude;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace vz
