/*
 * Turns the tab-separated lines of a journal file back into a JournalRecord, and a record into one
 * line of history. ReadJournal cuts the text into lines, lets ReadHeader judge the first two, then
 * splits each later line with Fields and hands it to ReadLine, which adds to the record by the
 * line's first word. A bad header fails the whole journal; a bad later line only adds a reason to
 * refusedLines. Lines are applied in file order, which matters because a "done" line looks for an
 * intent already read. ListJournals runs this over a folder.
 */
#include "removal/JournalRecord.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "results/RowFormat.h"

namespace vz {

namespace {

// Counts the leading word "intent" as field 0, so the last index is 15.
constexpr std::size_t IntentFields = 16;

// Digits only: a sign, a space or an empty field is refused, which strtoll alone would let
// through. Nineteen digits is the width of the largest long long; a nineteen-digit number beyond
// it comes back as LLONG_MAX.
bool Whole(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// Seconds, a dot and exactly nine digits. The fixed width lets the fraction be read directly as
// nanoseconds: "12.000000005" gives 12 s and 5 ns, while "12.5" is refused, since it would
// otherwise read as 5 ns too.
bool Moment(const std::string& text, struct timespec& t) {
    const std::size_t dot = text.find('.');
    long long sec = 0, nsec = 0;
    if (dot == std::string::npos || text.size() - dot - 1 != 9 ||
        !Whole(text.substr(0, dot), sec) || !Whole(text.substr(dot + 1), nsec))
        return false;
    t.tv_sec = static_cast<time_t>(sec);
    t.tv_nsec = static_cast<long>(nsec);
    return true;
}

// Splits on raw tabs before unescaping, so a tab that an escape stands for cannot split a field.
// Success leaves at least one field, which is why ReadLine may look at f[0] unchecked. A trailing
// tab yields a last, empty field. On false, `fields` holds only the ones before the bad one.
bool Fields(const std::string& line, std::vector<std::string>& fields) {
    fields.clear();
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        const auto field = UnescapeListField(std::string_view(line).substr(
            at, tab == std::string::npos ? std::string::npos : tab - at));
        if (!field) return false;
        fields.push_back(*field);
        if (tab == std::string::npos) return true;
        at = tab + 1;
    }
}

// Empty when the intent reads whole.
std::string ReadIntent(const std::vector<std::string>& f, JournalEntry& e) {
    if (f.size() != IntentFields) return "an intent needs 16 fields";
    long long n[9];
    // Positions in `f` of the nine whole numbers, in the order n[0] to n[8] are used below. The
    // two must change together: n[3], for instance, is f[7], the kept copy's device. Messages
    // count fields from 1, so a bad f[7] is reported as field 8.
    const std::size_t at[] = {1, 4, 5, 7, 8, 9, 11, 12, 13};
    for (std::size_t k = 0; k < 9; ++k)
        if (!Whole(f[at[k]], n[k])) return "field " + std::to_string(at[k] + 1) + " is no number";
    if (!ActFromWord(f[2], e.act)) return "no act is called " + f[2];
    if (!HashFromText(f[10], e.digest)) return "the digest is not 32 hex digits";
    if (!Moment(f[14], e.accessed) || !Moment(f[15], e.modified)) return "a time does not read";
    e.number = static_cast<long>(n[0]);
    e.path = f[3];
    e.device = static_cast<dev_t>(n[1]);
    e.inode = static_cast<ino_t>(n[2]);
    e.keptPath = f[6];
    e.keptDevice = static_cast<dev_t>(n[3]);
    e.keptInode = static_cast<ino_t>(n[4]);
    e.size = n[5];
    e.owner = static_cast<uid_t>(n[6]);
    e.group = static_cast<gid_t>(n[7]);
    // Only the permission, set-ID and sticky bits are taken; file type bits in the number are
    // dropped.
    e.mode = static_cast<mode_t>(n[8] & 07777);
    return "";
}

// Works as ReadIntent does, with f[2] to f[4] as the numbers and f[5] and f[6] as the times. The
// caller must drop `e` when a reason comes back.
std::string ReadEmptiedFolder(const std::vector<std::string>& f, JournalFolderEntry& e) {
    if (f.size() != 7) return "an emptied folder needs 7 fields";
    long long n[3];
    for (std::size_t k = 0; k < 3; ++k)
        if (!Whole(f[2 + k], n[k])) return "field " + std::to_string(k + 3) + " is no number";
    if (!Moment(f[5], e.accessed) || !Moment(f[6], e.modified)) return "a time does not read";
    e.path = f[1];
    e.mode = static_cast<mode_t>(n[0] & 07777);
    e.owner = static_cast<uid_t>(n[1]);
    e.group = static_cast<gid_t>(n[2]);
    return "";
}

// Empty when the line is one of ours and applied to `record`.
std::string ReadLine(const std::vector<std::string>& f, JournalRecord& record) {
    const std::string& kind = f[0];
    long long number = 0;
    // For most kinds the field count is part of the condition, so a known word with the wrong
    // count falls through to the last branch. "intent" and "emptied-folder" check their own counts
    // and give a closer reason.
    if (kind == "folder" && f.size() == 2) {
        record.folders.push_back(f[1]);
    } else if (kind == "intent") {
        // Read into a local first, so that an intent refused halfway leaves nothing in the record.
        JournalEntry entry;
        if (std::string why = ReadIntent(f, entry); !why.empty()) return why;
        record.entries.push_back(entry);
    } else if (kind == "emptied-folder") {
        JournalFolderEntry folder;
        if (std::string why = ReadEmptiedFolder(f, folder); !why.empty()) return why;
        record.emptiedFolders.push_back(folder);
    } else if (kind == "folder-back" && f.size() == 2) {
        ++record.foldersBack;
    } else if (kind == "done" && f.size() == 3 && Whole(f[1], number)) {
        // Pairs the line with its intent by number; if two intents share one, the first is marked.
        // An intent that never gets its "done" keeps done as it was made, and HistoryLine counts
        // it as unsure.
        auto entry = std::find_if(record.entries.begin(), record.entries.end(),
                                  [&](const JournalEntry& e) { return e.number == number; });
        if (entry == record.entries.end()) return "done for no entry";
        entry->done = true;
        entry->trashEntry = f[2];
    } else if (kind == "undo-of" && f.size() == 2) {
        record.undoOf = f[1];
    } else if (kind == "restored" && f.size() == 3) {
        ++record.restored;
    } else if (kind == "left" && f.size() == 4) {
        ++record.left;
    } else if (kind == "end" && f.size() == 1) {
    } else if (kind == "undone" && f.size() == 3) {
        record.undoneBy = f[2];
    } else {
        return "not a line of a journal";
    }
    return "";
}

// The record is filled only once both lines have passed. The version is compared before the second
// line is looked at, so a journal of another version is named as such and not as a damaged one.
bool ReadHeader(const std::vector<std::string>& lines, JournalRecord& record, std::string& error) {
    std::vector<std::string> f;
    long long version = 0, when = 0;
    if (lines.size() < 2 || !Fields(lines[0], f) || f.size() != 2 || f[0] != "vevizodav-journal" ||
        !Whole(f[1], version)) {
        error = "not a vevizodav journal";
        return false;
    }
    if (version != JournalVersion) {
        error = "a journal of version " + f[1] + ", not " + std::to_string(JournalVersion);
        return false;
    }
    // The seed must be exactly 16 lower-case hex digits, which is 64 bits, so strtoull below can
    // neither overflow nor stop early.
    if (!Fields(lines[1], f) || f.size() != 4 || f[0] != "cleanup" || !Whole(f[1], when) ||
        f[3].size() != 16 || f[3].find_first_not_of("0123456789abcdef") != std::string::npos) {
        error = "its second line does not say what the clean-up was";
        return false;
    }
    record.when = static_cast<std::time_t>(when);
    record.what = f[2];
    record.seed = std::strtoull(f[3].c_str(), nullptr, 16);
    return true;
}

// "/a/b/x.journal" gives "x"; a name without ".journal" is returned whole.
std::string Stem(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.rfind(".journal");
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool ReadJournal(const std::string& path, JournalRecord& record, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // The whole file is held in memory, and only text ended by a line break becomes a line. After
    // the loop `at` stands just past the last break.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    record = JournalRecord{};
    // Path and id are set ahead of the header check, so a journal refused there can still be
    // named.
    record.path = path;
    record.id = Stem(path);
    if (!ReadHeader(lines, record, error)) return false;
    std::vector<std::string> f;
    for (std::size_t k = 2; k < lines.size(); ++k) {
        std::string why = Fields(lines[k], f) ? ReadLine(f, record) : "a field does not unescape";
        if (!why.empty())
            record.refusedLines.push_back("line " + std::to_string(k + 1) + ": " + why);
    }
    // Anything left after the last line break was not written to its end. It is reported but never
    // applied, even if it would read as a complete line, because its last field may be missing
    // characters.
    if (at < text.size())
        record.refusedLines.push_back("line " + std::to_string(lines.size() + 1) +
                                      ": cut short (no end of line)");
    return true;
}

// A folder that cannot be opened gives an empty list, the same as one without journals.
std::vector<JournalRecord> ListJournals(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // More than 8 characters, so a file named just ".journal" is passed over.
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0)
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.rbegin(), names.rend());  // their names begin with the time
    std::vector<JournalRecord> records;
    for (const std::string& name : names) {
        JournalRecord record;
        std::string error;
        // A journal that fails keeps its place in the list with the reason in `error`, which
        // HistoryLine shows instead of counts.
        if (!ReadJournal(folder + "/" + name, record, error)) record.error = error;
        records.push_back(std::move(record));
    }
    return records;
}

// The columns depend on the record: an error ends the line early, an undo shows its restored and
// left counts, and other records show files and bytes.
std::string HistoryLine(const JournalRecord& record) {
    char when[32];
    struct tm utc;
    gmtime_r(&record.when, &utc);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    std::string line = EscapeListField(record.id) + '\t' + when + '\t';
    if (!record.error.empty()) return line + "cannot be read: " + record.error;
    if (record.what == "undo") {
        line += "undo of " + EscapeListField(record.undoOf) + '\t' +
                std::to_string(record.restored) + " files back\t" + std::to_string(record.left) +
                " left";
        return line;
    }
    long files = 0, unsure = 0;
    std::int64_t bytes = 0;
    for (const JournalEntry& e : record.entries) {
        // Only entries known to be done count as files and bytes. With three entries, two of them
        // done at 100 and 50 bytes, the line says 2 files, 150 bytes and 1 more it was about to
        // act on.
        if (!e.done) {
            ++unsure;
            continue;
        }
        ++files;
        bytes += e.size;
    }
    line +=
        record.what + '\t' + std::to_string(files) + " files\t" + std::to_string(bytes) +
        " bytes\t" +
        (record.undoneBy.empty() ? "not undone" : "undone by " + EscapeListField(record.undoneBy));
    if (unsure > 0)
        line += '\t' + std::to_string(unsure) + " more it was about to act on when it stopped";
    return line;
}

}  // namespace vz
