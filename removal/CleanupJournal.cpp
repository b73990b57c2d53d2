/*
 * Writes a clean-up's record as an append-only text file, one row of escaped fields per line, and
 * turns acts and digests into text and back. Open comes first: it prunes old journals, creates the
 * file, draws the hash seed and syncs the header. Intend then numbers entries and writes them
 * before their files are touched, and Completed refers back to them by those numbers. A row
 * written unsynced is sure to be on the disk only after a later fdatasync, so a caller can put
 * several writes under one Sync.
 */
#include "removal/CleanupJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/FdIo.h"
#include "platform/UserPaths.h"
#include "results/RowFormat.h"

namespace vz {

namespace {

constexpr const char* Suffix = ".journal";

// The time down to the microsecond first, so that the names sort as the clean-ups came.
std::string NewId() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm utc;
    gmtime_r(&now.tv_sec, &utc);
    char text[64];
    // UTC keeps the order free of daylight-saving jumps; 1234567 ns gives the field 001234. Four
    // hex digits of a nonce tell apart two ids made in the same microsecond.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%06ld-%04" PRIx32,
                  utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                  utc.tm_sec, now.tv_nsec / 1000, FreshNonce() & 0xffff);
    return text;
}

// Best effort: a folder that cannot be opened or an entry that cannot be looked at is passed over,
// and Open goes on regardless.
void PruneOld(const std::string& folder, int daysKept) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    // Widened before multiplying: as a 32-bit int the product would overflow from 24856 days on.
    // 90 days make 7776000 seconds.
    const std::time_t oldest = std::time(nullptr) - static_cast<std::time_t>(daysKept) * 86400;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test comes first so that the subtraction cannot wrap around; with <= a file
        // named just ".journal" is left alone too.
        if (name.size() <= std::strlen(Suffix) ||
            name.compare(name.size() - std::strlen(Suffix), std::string::npos, Suffix) != 0)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // The look does not follow links, so a symbolic link with the right ending is not a
        // regular file here and stays.
        if (S_ISREG(st.st_mode) && st.st_mtime < oldest) ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

// Syncing a new file does not make its name in the folder durable; that takes an fsync of the
// folder itself.
int SyncFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) return errno;
    return ::fsync(fd.Get()) == 0 ? 0 : errno;
}

template <typename Whole>
std::string Number(Whole value) {
    return std::to_string(value);
}

std::string Time(const struct timespec& t) {
    char text[48];
    // Nine padded digits make the part after the point a true fraction: 5 ns is .000000005, not
    // .5.
    std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(t.tv_sec), t.tv_nsec);
    return text;
}

}  // namespace

std::string JournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/vevizodav";
    return HomeFolder() + "/.local/state/vevizodav";
}

const char* ActWord(CopyAct act) {
    switch (act) {
        case CopyAct::Remove:
            return "remove";
        case CopyAct::Trash:
            return "trash";
        case CopyAct::HardLink:
            return "link";
        case CopyAct::Reflink:
            break;
    }
    return "clone";
}

// Compares against ActWord's own words, so reading and writing cannot drift apart. An unknown word
// leaves `act` as it was.
bool ActFromWord(const std::string& word, CopyAct& act) {
    for (CopyAct each : {CopyAct::Remove, CopyAct::Trash, CopyAct::HardLink, CopyAct::Reflink}) {
        if (word != ActWord(each)) continue;
        act = each;
        return true;
    }
    return false;
}

// Reads by offset, so the descriptor's own position neither matters nor moves. After a failed read
// `digest` and `size` cover only the bytes read until then, so they count only when the result is
// true.
bool DigestOfOpenFile(int fd, std::uint64_t seed, ContentHash& digest, std::int64_t& size,
                      std::int64_t seenSize) {
    XXH3_state_t* state = XXH3_createState();
    if (state == nullptr) return false;
    XXH3_128bits_reset_withSeed(state, seed);
    // Kept between files: a fresh megabyte zeroed for each kept copy cost more than its read.
    static thread_local std::vector<char> buffer(1 << 20);
    size = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        XXH3_128bits_update(state, buffer.data(), static_cast<std::size_t>(got));
        size += got;
        // Seen with 1500000 bytes, the second read brings 451424, which is short and reaches the
        // size: done. A file of exactly 1048576 bytes fills the buffer, so one more read has to
        // return 0. The default of -1 never matches.
        if (size == seenSize && static_cast<std::size_t>(got) < buffer.size()) break;
    }
    const XXH128_hash_t hash = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    digest.low = hash.low64;
    digest.high = hash.high64;
    return ok;
}

std::string HashText(const ContentHash& hash) {
    char text[40];
    // High half first, each padded to 16 digits, so that HashFromText can cut at a fixed place.
    std::snprintf(text, sizeof text, "%016" PRIx64 "%016" PRIx64, hash.high, hash.low);
    return text;
}

bool HashFromText(const std::string& text, ContentHash& hash) {
    // Checked up front because strtoull would also take signs, blanks and a 0x prefix. Capital
    // digits are refused, as HashText writes none.
    if (text.size() != 32 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    hash.high = std::strtoull(text.substr(0, 16).c_str(), nullptr, 16);
    hash.low = std::strtoull(text.substr(16).c_str(), nullptr, 16);
    return true;
}

std::string JournalLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) {
        // The TAB depends on the line having text already, so the first field must not be empty;
        // the rows written here begin with their kind.
        if (!line.empty()) line += '\t';
        line += EscapeListField(field);
    }
    return line + '\n';
}

int CleanupJournal::Open(const std::string& folder, const std::string& what, int daysKept) {
    if (const int error = MakeOwnFolders(folder, 0700)) {
        error_ = "cannot make the journal folder " + folder + ": " + std::strerror(error);
        return error;
    }
    if (OwnedByAnotherUser(folder)) {
        error_ = "the journal folder " + folder + " belongs to another user";
        return EPERM;
    }
    PruneOld(folder, daysKept >= 1 ? daysKept : JournalDaysKept);
    id_ = NewId();
    path_ = folder + "/" + id_ + Suffix;
    // O_EXCL refuses a name already taken instead of adding to another journal, and O_APPEND puts
    // each write at the end.
    fd_.Reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                     0600));
    if (!fd_.IsOpen()) {
        const int error = errno;
        error_ = "cannot write the journal " + path_ + ": " + std::strerror(error);
        return error;
    }
    std::random_device random;
    // One draw gives 32 bits, so two fill the seed. It goes into the header because the digests
    // can be computed again only with it.
    seed_ = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    char seed[24];
    std::snprintf(seed, sizeof seed, "%016" PRIx64, seed_);
    // Only the second row asks for a sync, which covers the first as well; the folder's sync then
    // secures the file's name.
    const bool written = WriteFields({"vevizodav-journal", Number(JournalVersion)}, false) &&
                         WriteFields({"cleanup", Number(std::time(nullptr)), what, seed}, true);
    if (!written || SyncFolder(folder) != 0) {
        const int error = errno != 0 ? errno : EIO;
        error_ = "cannot write the journal " + path_ + ": " + std::strerror(error);
        // Closed, the journal answers false to Intend and Completed, so nothing is added behind a
        // broken header.
        fd_.Reset();
        return error;
    }
    return 0;
}

bool CleanupJournal::WriteFields(const std::vector<std::string>& fields, bool sync) {
    const std::string line = JournalLine(fields);
    // A write may take only part of the line; the loop goes on from the first byte not taken.
    for (std::size_t at = 0; at < line.size();) {
        const ssize_t wrote = ::write(fd_.Get(), line.data() + at, line.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += static_cast<std::size_t>(wrote);
    }
    return !sync || ::fdatasync(fd_.Get()) == 0;
}

bool CleanupJournal::Intend(std::vector<JournalEntry>& entries,
                            const std::vector<std::string>& folders, bool sync) {
    if (!IsOpen()) return false;
    std::string lines;
    for (const std::string& folder : folders) lines += JournalLine({"folder", folder});
    for (JournalEntry& e : entries) {
        // Numbers are not taken back when the write below fails, so DiscardWhenEmpty then keeps
        // the file, which may hold part of the rows.
        e.number = next_++;
        // Numbers are written in decimal, the mode too: a regular file of mode 0644 loses its type
        // bits and is written as 420.
        lines +=
            JournalLine({"intent", Number(e.number), ActWord(e.act), e.path, Number(e.device),
                         Number(e.inode), e.keptPath, Number(e.keptDevice), Number(e.keptInode),
                         Number(e.size), HashText(e.digest), Number(e.owner), Number(e.group),
                         Number(e.mode & 07777), Time(e.accessed), Time(e.modified)});
    }
    if (!WriteAll(fd_.Get(), lines)) return false;
    return !sync || Sync();
}

bool CleanupJournal::Sync() {
    return IsOpen() && ::fdatasync(fd_.Get()) == 0;
}

bool CleanupJournal::EmptiedFolder(const JournalFolderEntry& f) {
    if (!IsOpen()) return false;
    return WriteFields({"emptied-folder", f.path, Number(f.mode & 07777), Number(f.owner),
                        Number(f.group), Time(f.accessed), Time(f.modified)},
                       true);
}

void CleanupJournal::DiscardWhenEmpty() {
    // The counter starts at 1 and moves only in Intend, so above 1 some entry has been numbered
    // and the journal stays.
    if (!IsOpen() || next_ > 1) return;
    fd_.Reset();
    ::unlink(path_.c_str());
}

// Entries must have been through Intend, which gives them the number that ties the two rows
// together. Without a trash entry the last field is empty but still there.
bool CleanupJournal::Completed(const std::vector<JournalEntry>& done, bool sync) {
    if (!IsOpen()) return false;
    std::string lines;
    for (const JournalEntry& e : done)
        lines += JournalLine({"done", Number(e.number), e.trashEntry});
    if (!WriteAll(fd_.Get(), lines)) return false;
    return !sync || Sync();
}

}  // namespace vz
