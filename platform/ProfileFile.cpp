#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vz {

namespace {

// One line of the file; the text keeps a carriage return of a CRLF ending.
struct Line {
    std::string text;
    bool newline = false;
};

struct Document {
    std::string byteOrderMark;
    std::vector<Line> lines;
};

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

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::optional<std::string> SectionName(const Line& line) {
    const std::string t = Trim(line.text);
    const std::size_t close = t.find(']');
    if (t.empty() || t[0] != '[' || close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

std::optional<std::string> KeyName(const Line& line) {
    const std::size_t eq = line.text.find('=');
    if (eq == std::string::npos || SectionName(line)) return std::nullopt;
    std::string key = Trim(line.text.substr(0, eq));
    if (key.empty()) return std::nullopt;
    return key;
}

std::string ValueOf(const Line& line) {
    return Trim(line.text.substr(line.text.find('=') + 1));
}

enum class ReadResult { Ok, Missing, Failed };

// Only a regular file is read: a FIFO or a device in place of the settings file must not
// block or feed the program. `st` receives the file's status as it was opened.
ReadResult ReadWholeFile(const std::string& path, std::string& content, struct stat& st) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok ? ReadResult::Ok : ReadResult::Failed;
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

std::size_t FindSection(const Document& doc, const std::string& section) {
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const auto name = SectionName(doc.lines[i]);
        if (name && SameName(*name, section)) return i;
    }
    return kNone;
}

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
    const bool crlf = !doc.lines.empty() && doc.lines[0].newline && !doc.lines[0].text.empty() &&
                      doc.lines[0].text.back() == '\r';
    return {crlf ? text + '\r' : text, true};
}

// The value is replaced in place; the key's spelling, its indentation and the blanks around
// the equals sign stay as they were.
void ReplaceValue(Line& line, const std::string& value) {
    const std::string& t = line.text;
    std::size_t start = t.find('=') + 1;
    while (start < t.size() && (t[start] == ' ' || t[start] == '\t')) ++start;
    std::size_t end = t.size();
    while (end > start && std::string(kBlanks).find(t[end - 1]) != std::string::npos) --end;
    line.text = t.substr(0, start) + value + t.substr(end);
}

void InsertLine(Document& doc, std::size_t at, const Line& line) {
    if (at > 0) {
        Line& before = doc.lines[at - 1];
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
    std::size_t at = SectionEnd(doc, header);
    while (at > header + 1 && Trim(doc.lines[at - 1].text).empty()) --at;
    InsertLine(doc, at, NewLine(doc, key + "=" + value));
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int CreateTempBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + name + ".tmp" + std::to_string(getpid()) + "-" +
                   std::to_string(counter++);
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The new content goes to a temporary file in the same folder, which then replaces the old
// file in one rename: a failure at any point leaves the old file whole.
bool ReplaceFile(const std::string& path, const std::string& content, const struct stat* old) {
    std::string tempPath;
    const int fd = CreateTempBeside(path, tempPath);
    if (fd < 0) return false;
    bool ok = true;
    if (old != nullptr) {
        // Only a privileged process can hand the file back to its owner; others keep it.
        [[maybe_unused]] const int owned = fchown(fd, old->st_uid, old->st_gid);
        ok = fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, content) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(tempPath.c_str());
        return false;
    }
    const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// A settings file that is a symbolic link is updated at its target, so the link survives.
bool ResolveLink(const std::string& file, std::string& target) {
    struct stat st {};
    target = file;
    if (lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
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

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key) {
    std::string content;
    struct stat st {};
    if (ReadWholeFile(file, content, st) != ReadResult::Ok) return std::nullopt;
    const Document doc = Parse(content);
    const std::size_t header = FindSection(doc, section);
    if (header == kNone) return std::nullopt;
    const std::size_t found = FindKey(doc, header, key);
    if (found == kNone) return std::nullopt;
    return ValueOf(doc.lines[found]);
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    if (file.empty() || !FitsOnItsLine(section, key, value)) return false;
    const std::string trimmedKey = Trim(key);
    std::string target;
    if (!ResolveLink(file, target)) return false;
    std::string content;
    struct stat old {};
    const ReadResult read = ReadWholeFile(target, content, old);
    if (read == ReadResult::Failed) return false;
    Document doc = Parse(content);
    SetKey(doc, Trim(section), trimmedKey, Trim(value));
    return ReplaceFile(target, Join(doc), read == ReadResult::Ok ? &old : nullptr);
}

std::optional<int> ParseProfileInt(const std::string& text) {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) return std::nullopt;
    const bool negative = text[pos] == '-';
    if (text[pos] == '-' || text[pos] == '+') ++pos;
    if (const std::size_t prefix = HexPrefixLength(text, pos)) {
        const auto pattern = ParseHexPattern(text.substr(pos + prefix));
        if (!pattern) return std::nullopt;
        const std::uint32_t signedPattern = negative ? 0u - *pattern : *pattern;
        return static_cast<int>(static_cast<std::int32_t>(signedPattern));
    }
    const auto magnitude = ParseDecimal(text.substr(pos));
    if (!magnitude) return std::nullopt;
    const std::int64_t value = negative ? -*magnitude : *magnitude;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vz
