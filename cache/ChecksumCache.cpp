#include "cache/ChecksumCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "cache/CacheStatements.h"
#include "platform/FolderHandle.h"
#include "platform/UserPaths.h"

namespace vz {

namespace {

// A database of another version is never read: it is made afresh.
constexpr int SchemaVersion = 2;
// Entries not found by this many scans are dropped; an entry found is marked seen only
// when about half of them have passed, so that a rescan writes next to nothing.
constexpr std::int64_t KeepScans = 40;
// At most this many entries (about 100 bytes each); the longest unseen go first.
constexpr std::int64_t MaxEntries = 2'000'000;
// Pruning reads the whole table, so it is done at the end of one scan in this many: the
// bounds above are kept within that many scans.
constexpr std::int64_t PruneEvery = 8;
// Entries written in one transaction (about 100 bytes each in memory), and the batches that
// may wait for the writer before Store waits: at most 1.5 MiB held for writing.
constexpr std::size_t BatchSize = 4096, BatchesWaiting = 2;
// SQLite's page cache: the table's inner pages and the leaves a batch's inserts touch (in key
// order, as files are read in inode order); a look-up walks the table in key order and reads
// each page once whatever this holds.
const char* const PageCacheSize = "PRAGMA cache_size = -2048";  // KiB: at most 2 MiB
// Rows a look-up steps over, none of them wanted, before it seeks to the next wanted key.
constexpr int SkipAfter = 32;
const char* const DatabaseName = "checksums.sqlite";
constexpr std::chrono::milliseconds RetryPause{50}, LockPause{5};
// No query of the cache's own takes near this long; one that does is stopped. Pruning two
// million entries takes a few seconds.
constexpr std::chrono::milliseconds QueryLimit{2000}, PruneLimit{30000};
// Instructions of SQLite's machine between two looks at the clock.
constexpr int ProgressSteps = 10000;
// A time of whole seconds may come from a file system that keeps no finer (ext4 with small
// inodes, FAT's two seconds); a finer one still moves only at each tick of the kernel's clock
// (or exFAT's 10 ms).
constexpr std::int64_t CoarseTickNs = 2'000'000'000, FineTickNs = 100'000'000;
const char* const OwnedByAnother = "owned by another user";

// The tables as SQLite keeps their text: nothing else may be in the file.
const char* const MetaTable = "meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID";
const char* const FilesTable =
    "files(device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER NOT NULL,"
    " mtime_s INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_s INTEGER NOT NULL,"
    " ctime_ns INTEGER NOT NULL, ends INTEGER, crc INTEGER, hash_low INTEGER,"
    " hash_high INTEGER, proof INTEGER, recorded INTEGER NOT NULL, seen INTEGER NOT NULL,"
    " PRIMARY KEY(device, inode)) WITHOUT ROWID";

std::string CreateSchema() {
    return std::string("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS ") + MetaTable +
           "; CREATE TABLE IF NOT EXISTS " + FilesTable +
           "; PRAGMA user_version = " + std::to_string(SchemaVersion) + "; COMMIT;";
}

std::string CachePath(const std::string& folder) {
    return folder + "/" + DatabaseName;
}

std::int64_t Nanoseconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// Times far from `recordedNs` are told apart by their seconds, which cannot overflow.
bool TimeSettled(std::int64_t sec, std::int64_t nsec, std::int64_t recordedNs) {
    const std::int64_t recordedSec = recordedNs / 1'000'000'000;
    if (sec < recordedSec - 3) return true;
    if (sec > recordedSec) return false;
    const std::int64_t tick = nsec == 0 ? CoarseTickNs : FineTickNs;
    return sec * 1'000'000'000 + nsec + tick < recordedNs;
}

// Whether a change after `recordedNs` would show in the stamp: neither time is in the tick
// the clock was in then.
bool Settled(const FileStamp& stamp, std::int64_t recordedNs) {
    return TimeSettled(stamp.mtimeSec, stamp.mtimeNsec, recordedNs) &&
           TimeSettled(stamp.ctimeSec, stamp.ctimeNsec, recordedNs);
}

// The entry in columns `at` onwards of `row` (size, times, values, recorded), for `stamp`;
// none when it is of another file, or holds a value of a type or range the cache never
// writes (a row edited by hand).
std::optional<CachedFile> EntryOf(const SqlStatement& row, int at, const FileStamp& stamp) {
    for (const int column : {0, 1, 2, 3, 4, 10}) {
        if (!row.IsInteger(at + column)) return std::nullopt;
    }
    if (row.Int(at) != stamp.size || row.Int(at + 1) != stamp.mtimeSec ||
        row.Int(at + 2) != stamp.mtimeNsec || row.Int(at + 3) != stamp.ctimeSec ||
        row.Int(at + 4) != stamp.ctimeNsec || !Settled(stamp, row.Int(at + 10)))
        return std::nullopt;
    CachedFile file;
    file.hasEnds = !row.IsNull(at + 5);
    if (file.hasEnds && !row.IsInteger(at + 5)) return std::nullopt;
    file.ends = row.Unsigned(at + 5);
    file.hasWhole = !row.IsNull(at + 6);
    if (file.hasWhole) {
        for (const int column : {6, 7, 8, 9}) {
            if (!row.IsInteger(at + column)) return std::nullopt;
        }
        if (row.Int(at + 6) < 0 || row.Int(at + 6) > std::int64_t{UINT32_MAX}) return std::nullopt;
    } else {
        for (const int column : {7, 8, 9}) {
            if (!row.IsNull(at + column)) return std::nullopt;
        }
    }
    file.crc = static_cast<std::uint32_t>(row.Int(at + 6));
    file.hash = ContentHash{row.Unsigned(at + 7), row.Unsigned(at + 8)};
    file.proof = row.Unsigned(at + 9);
    return file;
}

// Keys as SQLite orders them: the signed twins of device and inode.
struct WantedKey {
    std::int64_t device, inode;
    std::size_t place;
    bool operator<(const WantedKey& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
    bool SameFile(const WantedKey& other) const {
        return device == other.device && inode == other.inode;
    }
};

std::int64_t Signed(std::uint64_t value) {
    std::int64_t same;
    std::memcpy(&same, &value, sizeof same);
    return same;
}

using Entries = std::vector<std::pair<FileStamp, CachedFile>>;

// The places of `entries` in key order, the last stored of each file only: the inserts walk
// the table once.
std::vector<std::uint32_t> WriteOrder(const Entries& entries) {
    std::vector<std::uint32_t> order(entries.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto keyOf = [&entries](std::uint32_t k) {
        return WantedKey{Signed(entries[k].first.device), Signed(entries[k].first.inode), 0};
    };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const WantedKey ka = keyOf(a), kb = keyOf(b);
        return ka < kb || (ka.SameFile(kb) && a > b);
    });
    order.erase(
        std::unique(order.begin(), order.end(),
                    [&](std::uint32_t a, std::uint32_t b) { return keyOf(a).SameFile(keyOf(b)); }),
        order.end());
    return order;
}

// SQLite makes its files readable by all; the database is made first, for the owner alone,
// and its journal files take its mode.
int MakePrivateFile(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.IsOpen()) return errno;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) return errno;
    if (st.st_uid != UserId()) return EPERM;
    return ::fchmod(fd.Get(), 0600) == 0 ? 0 : errno;
}

// 0, or the errno of a file that could not be removed.
int RemoveDatabaseFiles(const std::string& path) {
    int error = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (::unlink((path + suffix).c_str()) != 0 && errno != ENOENT) error = errno;
    }
    return error;
}

// An entry found is marked seen again once it is this many scans old: half of KeepScans, less
// up to 7 chosen by its stretch of 4,096 inodes, so that the entries one scan wrote are marked
// over eight rescans, not all in one (which took a rescan of 300,000 files from 1.3 to 2.1 s),
// and each rescan rewrites the pages of its stretches only.
std::int64_t SeenAgainAfter(std::int64_t inode) {
    return KeepScans / 2 - static_cast<std::int64_t>((static_cast<std::uint64_t>(inode) >> 12) & 7);
}

bool Damaged(int error) {
    return error == SQLITE_CORRUPT || error == SQLITE_NOTADB;
}

using Clock = std::chrono::steady_clock;

}  // namespace

struct Batch {
    Entries entries;
    std::vector<FileStamp> seen;
};

struct ChecksumCache::Database {
    // `connection` is held for every call into SQLite, and taken before `mutex` when both
    // are; `mutex` guards the rest.
    std::mutex connection, mutex;
    std::condition_variable wake, written;
    std::deque<Batch> batches;
    bool writing = false, stopping = false;
    std::thread writer;
    std::string path;
    sqlite3* db = nullptr;
    SqlStatement range, store, touch;
    SipKey key;
    std::int64_t scan = 0;
    std::int64_t recordedNs = 0;  // the opening: what was settled then stays settled
    Clock::duration lockWaitLeft{};
    Clock::time_point queryDeadline;
    Entries pending;
    // Batches written, emptied for the next: a batch made afresh each time by whichever
    // reading thread filled the last one scattered them over every thread's heap.
    std::vector<Entries> spare;
    std::vector<FileStamp> seen;  // found, and not marked seen for a while
    bool off = false, discard = false;
    std::string warning;

    ~Database() {
        StopWriter();
        range = SqlStatement();
        store = SqlStatement();
        touch = SqlStatement();
        sqlite3_close_v2(db);
        if (discard) RemoveDatabaseFiles(path);
    }

    void Fault(const std::string& what) {
        if (off) return;
        off = true;
        warning = "Checksum cache not used (" + path + "): " + what;
    }
    void Fault(int error) {
        if (Damaged(error)) discard = true;  // the next scan starts afresh
        Fault(std::string(sqlite3_errstr(error)));
    }
    void StartQuery(Clock::duration limit = QueryLimit) { queryDeadline = Clock::now() + limit; }

    int Open();
    int Guard();
    int CheckSchema(bool& fresh);
    int BeginScan();
    int Prepare();
    void StartWriter();
    void StopWriter();
    void WriteBatches();
    void HandOver(std::unique_lock<std::mutex>& lock);
    void WaitUntilWritten(std::unique_lock<std::mutex>& lock);
    int Write(const Batch& batch);
    void Prune();
    int LookUp(const std::vector<WantedKey>& wanted, const std::vector<FileStamp>& stamps,
               std::vector<std::optional<CachedFile>>& found, std::vector<FileStamp>& unseen);
    static int WaitForLock(void* data, int);
    static int QueryTooLong(void* data);
};

// Waits for another program's lock while the cache's budget lasts.
int ChecksumCache::Database::WaitForLock(void* data, int) {
    auto& d = *static_cast<Database*>(data);
    if (d.lockWaitLeft <= Clock::duration::zero()) return 0;
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::min<Clock::duration>(LockPause, d.lockWaitLeft));
    const Clock::duration waited = Clock::now() - start;
    d.lockWaitLeft -= waited;
    d.queryDeadline += waited;  // the query has not run meanwhile
    return 1;
}

int ChecksumCache::Database::QueryTooLong(void* data) {
    return Clock::now() > static_cast<Database*>(data)->queryDeadline ? 1 : 0;
}

int ChecksumCache::Database::Open() {
    StartQuery();
    if (const int error = MakePrivateFile(path)) return -error;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK || (rc = Guard()) != SQLITE_OK) return rc;
    bool fresh = false;
    if ((rc = CheckSchema(fresh)) != SQLITE_OK) return rc;
    // A database being made is not synced while it is made: a crash then leaves it empty or
    // damaged, and either is made afresh. Those syncs took longer than a small first scan.
    if ((rc = Execute(db, fresh ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = NORMAL")) !=
            SQLITE_OK ||
        (rc = Execute(db, "PRAGMA journal_mode = WAL")) != SQLITE_OK ||
        (rc = Execute(db, PageCacheSize)) != SQLITE_OK)
        return rc;
    if (fresh && (rc = Execute(db, CreateSchema().c_str())) != SQLITE_OK) return rc;
    if ((rc = BeginScan()) != SQLITE_OK) return rc;
    if (fresh && (rc = Execute(db, "PRAGMA synchronous = NORMAL")) != SQLITE_OK) return rc;
    return Prepare();
}

int ChecksumCache::Database::Guard() {
    sqlite3_busy_handler(db, WaitForLock, this);
    sqlite3_progress_handler(db, ProgressSteps, QueryTooLong, this);
    return RefuseSchemaCode(db);
}

// SQLITE_SCHEMA unless the file holds the cache's own tables and nothing else; `fresh` for an
// empty one.
int ChecksumCache::Database::CheckSchema(bool& fresh) {
    SqlStatement version(db, "PRAGMA user_version");
    int rc = version.Step();
    if (rc != SQLITE_ROW) return version.Error() != SQLITE_OK ? version.Error() : rc;
    const std::int64_t made = version.Int(0);
    SqlStatement objects(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    std::vector<std::string> found;
    while ((rc = objects.Step()) == SQLITE_ROW) {
        found.push_back(std::string(objects.Text(0)) + " " + objects.Text(1) + " " +
                        objects.Text(2) + " " + objects.Text(3));
    }
    if (rc != SQLITE_DONE) return objects.Error() != SQLITE_OK ? objects.Error() : rc;
    fresh = made == 0 && found.empty();
    if (fresh) return SQLITE_OK;
    std::sort(found.begin(), found.end());
    const std::vector<std::string> expected{
        std::string("table files files CREATE TABLE ") + FilesTable,
        std::string("table meta meta CREATE TABLE ") + MetaTable};
    return made == SchemaVersion && found == expected ? SQLITE_OK : SQLITE_SCHEMA;
}

// Takes the key (made by whoever made the database) and counts this scan.
int ChecksumCache::Database::BeginScan() {
    int rc = Execute(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    const SipKey fresh = RandomSipKey();
    SqlStatement add(db,
                     "INSERT OR IGNORE INTO meta VALUES ('key0', ?), ('key1', ?), ('scans', 0)");
    add.Bind(1, fresh.k0).Bind(2, fresh.k1);
    SqlStatement count(db, "UPDATE meta SET value = value + 1 WHERE name = 'scans'");
    SqlStatement read(db,
                      "SELECT (SELECT value FROM meta WHERE name = 'key0'),"
                      " (SELECT value FROM meta WHERE name = 'key1'),"
                      " (SELECT value FROM meta WHERE name = 'scans')");
    if ((rc = add.Step()) == SQLITE_DONE && (rc = count.Step()) == SQLITE_DONE &&
        (rc = read.Step()) == SQLITE_ROW) {
        const bool numbers = read.IsInteger(0) && read.IsInteger(1) && read.IsInteger(2);
        key = SipKey{read.Unsigned(0), read.Unsigned(1)};
        scan = read.Int(2);
        read.Reset();
        if (numbers) return Execute(db, "COMMIT");
        rc = SQLITE_SCHEMA;
    }
    Execute(db, "ROLLBACK");
    return rc;
}

int ChecksumCache::Database::Prepare() {
    range = SqlStatement(db,
                         "SELECT inode, size, mtime_s, mtime_ns, ctime_s, ctime_ns, ends, crc,"
                         " hash_low, hash_high, proof, recorded, seen FROM files"
                         " WHERE device = ? AND inode >= ? ORDER BY inode");
    store = SqlStatement(db, "INSERT OR REPLACE INTO files VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    touch = SqlStatement(db, "UPDATE files SET seen = ? WHERE device = ? AND inode = ?");
    for (const SqlStatement* s : {&range, &store, &touch}) {
        if (s->Error() != SQLITE_OK) return s->Error();
    }
    return SQLITE_OK;
}

void ChecksumCache::Database::StartWriter() {
    writer = std::thread([this] { WriteBatches(); });
}

void ChecksumCache::Database::StopWriter() {
    if (!writer.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    writer.join();
}

// The writer's thread: each batch in one transaction, in the order handed over.
void ChecksumCache::Database::WriteBatches() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !batches.empty(); });
        if (batches.empty()) return;
        Batch batch = std::move(batches.front());
        batches.pop_front();
        writing = true;
        const bool skip = off;
        lock.unlock();
        if (!skip) {
            std::lock_guard<std::mutex> held(connection);
            if (const int rc = Write(batch)) {
                std::lock_guard<std::mutex> state(mutex);
                Fault(rc);
            }
        }
        batch.entries.clear();
        lock.lock();
        spare.push_back(std::move(batch.entries));
        writing = false;
        written.notify_all();
    }
}

// What is pending goes to the writer; waits while the writer is that far behind.
void ChecksumCache::Database::HandOver(std::unique_lock<std::mutex>& lock) {
    if (off || (pending.empty() && seen.empty())) return;
    written.wait(lock, [this] { return batches.size() < BatchesWaiting; });
    batches.push_back(Batch{std::move(pending), std::move(seen)});
    if (spare.empty()) {
        pending = Entries();
        pending.reserve(BatchSize);  // grown in one step: no trail of smaller copies
    } else {
        pending = std::move(spare.back());
        spare.pop_back();
    }
    seen.clear();
    wake.notify_one();
}

void ChecksumCache::Database::WaitUntilWritten(std::unique_lock<std::mutex>& lock) {
    HandOver(lock);
    written.wait(lock, [this] { return batches.empty() && !writing; });
}

// SQLITE_OK, or the error that undid the batch.
int ChecksumCache::Database::Write(const Batch& batch) {
    StartQuery();
    int rc = Execute(db, "BEGIN IMMEDIATE");
    for (const std::uint32_t place : WriteOrder(batch.entries)) {
        if (rc != SQLITE_OK) break;
        const auto& [stamp, file] = batch.entries[place];
        StartQuery();
        store.Bind(1, stamp.device).Bind(2, stamp.inode).Bind(3, stamp.size);
        store.Bind(4, stamp.mtimeSec).Bind(5, stamp.mtimeNsec);
        store.Bind(6, stamp.ctimeSec).Bind(7, stamp.ctimeNsec);
        if (file.hasEnds) {
            store.Bind(8, file.ends);
        } else {
            store.BindNull(8);
        }
        if (file.hasWhole) {
            store.Bind(9, std::int64_t{file.crc}).Bind(10, file.hash.low);
            store.Bind(11, file.hash.high).Bind(12, file.proof);
        } else {
            for (int at = 9; at <= 12; ++at) store.BindNull(at);
        }
        store.Bind(13, recordedNs).Bind(14, scan);
        rc = store.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    for (const FileStamp& stamp : batch.seen) {
        if (rc != SQLITE_OK) break;
        StartQuery();
        touch.Bind(1, scan).Bind(2, stamp.device).Bind(3, stamp.inode);
        rc = touch.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    store.Reset();
    touch.Reset();
    StartQuery();
    if (rc == SQLITE_OK) rc = Execute(db, "COMMIT");
    if (rc != SQLITE_OK) Execute(db, "ROLLBACK");
    return rc;
}

void ChecksumCache::Database::Prune() {
    if (off || scan % PruneEvery != 0) return;
    StartQuery(PruneLimit);
    SqlStatement old(db, "DELETE FROM files WHERE seen < ?");
    old.Bind(1, scan - KeepScans).Step();
    SqlStatement over(db,
                      "DELETE FROM files WHERE seen <"
                      " (SELECT seen FROM files ORDER BY seen DESC LIMIT 1 OFFSET ?)");
    SqlStatement count(db, "SELECT count(*) FROM files");
    if (count.Step() == SQLITE_ROW && count.Int(0) > MaxEntries) over.Bind(1, MaxEntries).Step();
}

// Walks the table in key order from each wanted key on, seeking afresh past a stretch of
// rows nobody wants: every page is read once at most, and only near wanted keys. Each step
// has the query's time limit.
int ChecksumCache::Database::LookUp(const std::vector<WantedKey>& wanted,
                                    const std::vector<FileStamp>& stamps,
                                    std::vector<std::optional<CachedFile>>& found,
                                    std::vector<FileStamp>& unseen) {
    std::size_t next = 0;
    while (next < wanted.size()) {
        const std::int64_t device = wanted[next].device;
        const auto onDevice = [&] { return next < wanted.size() && wanted[next].device == device; };
        range.Bind(1, device).Bind(2, wanted[next].inode);
        int rc = SQLITE_ROW, unwanted = 0;
        while (onDevice() && unwanted <= SkipAfter) {
            StartQuery();
            if ((rc = range.Step()) != SQLITE_ROW) break;
            // A key the cache never writes is stepped over and never seeks afresh: each seek
            // then passes a row.
            if (!range.IsInteger(0)) continue;
            const std::int64_t inode = range.Int(0);
            while (onDevice() && wanted[next].inode < inode) ++next;
            if (!onDevice() || wanted[next].inode != inode) {
                ++unwanted;
                continue;
            }
            unwanted = 0;
            const WantedKey& file = wanted[next];
            for (; next < wanted.size() && wanted[next].SameFile(file); ++next) {
                const FileStamp& stamp = stamps[wanted[next].place];
                found[wanted[next].place] = EntryOf(range, 1, stamp);
                if (found[wanted[next].place] && range.Int(12) < scan - SeenAgainAfter(inode))
                    unseen.push_back(stamp);
            }
        }
        range.Reset();
        if (rc == SQLITE_DONE) {
            while (onDevice()) ++next;  // no rows are left on the device
        } else if (rc != SQLITE_ROW) {
            return rc;
        }
    }
    return SQLITE_OK;
}

ChecksumCache::ChecksumCache(const std::string& folder, std::chrono::milliseconds lockWait,
                             std::chrono::system_clock::time_point openedAt) {
    Clock::duration lockWaitLeft = lockWait;
    const auto fresh = [&] {
        if (db_) lockWaitLeft = db_->lockWaitLeft;
        db_ = std::make_unique<Database>();
        db_->path = CachePath(folder);
        db_->recordedNs = Nanoseconds(openedAt);
        db_->lockWaitLeft = lockWaitLeft;
    };
    fresh();
    if (const int error = MakeOwnFolders(folder, 0700)) {
        db_->Fault(error == EPERM ? OwnedByAnother : std::strerror(error));
        return;
    }
    if (OwnedByAnotherUser(folder)) {
        db_->Fault(OwnedByAnother);
        return;
    }
    int rc = db_->Open();
    // Some locks are not waited for by SQLite (another program making the database or
    // switching it to WAL at this moment): the whole opening is tried again while the wait
    // for locks lasts.
    while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && db_->lockWaitLeft > RetryPause) {
        std::this_thread::sleep_for(RetryPause);
        db_->lockWaitLeft -= RetryPause;
        fresh();
        rc = db_->Open();
    }
    if (rc == SQLITE_SCHEMA || Damaged(rc)) {
        // Made by another program or version, or damaged: never trusted, made afresh.
        const std::string why =
            rc == SQLITE_SCHEMA ? "made by another program or version" : sqlite3_errstr(rc);
        fresh();
        RemoveDatabaseFiles(db_->path);
        rc = db_->Open();
        if (rc == SQLITE_OK)
            db_->warning = "Checksum cache " + db_->path + " started afresh: " + why;
    }
    if (rc == -EPERM) {
        db_->Fault(OwnedByAnother);
    } else if (rc < 0) {
        db_->Fault(std::strerror(-rc));
    } else if (rc != SQLITE_OK) {
        db_->Fault(rc);
    } else {
        db_->StartWriter();
    }
}

ChecksumCache::~ChecksumCache() {
    {
        std::unique_lock<std::mutex> lock(db_->mutex);
        db_->WaitUntilWritten(lock);
    }
    db_->StopWriter();
    std::lock_guard<std::mutex> held(db_->connection);
    std::lock_guard<std::mutex> lock(db_->mutex);
    db_->Prune();
}

bool ChecksumCache::Usable() const {
    std::lock_guard<std::mutex> lock(db_->mutex);
    return !db_->off;
}

std::string ChecksumCache::TakeWarning() {
    std::lock_guard<std::mutex> lock(db_->mutex);
    return std::exchange(db_->warning, std::string());
}

SipKey ChecksumCache::Key() const {
    return db_->key;
}

// A stamp that may not have settled may stand for other bytes in a later scan: its proof is
// this scan's alone.
std::uint64_t ChecksumCache::ProofOf(const FileStamp& stamp) const {
    const std::int64_t fields[] = {static_cast<std::int64_t>(stamp.device),
                                   static_cast<std::int64_t>(stamp.inode),
                                   stamp.size,
                                   stamp.mtimeSec,
                                   stamp.mtimeNsec,
                                   stamp.ctimeSec,
                                   stamp.ctimeNsec,
                                   Settled(stamp, db_->recordedNs) ? 0 : db_->scan};
    return SipHash128(db_->key, fields, sizeof fields).low;
}

std::optional<CachedFile> ChecksumCache::Find(const FileStamp& stamp) {
    return FindAll({stamp}).front();
}

std::vector<std::optional<CachedFile>> ChecksumCache::FindAll(
    const std::vector<FileStamp>& stamps) {
    std::vector<std::optional<CachedFile>> found(stamps.size());
    std::vector<WantedKey> wanted;
    wanted.reserve(stamps.size());
    for (std::size_t k = 0; k < stamps.size(); ++k)
        wanted.push_back(WantedKey{Signed(stamps[k].device), Signed(stamps[k].inode), k});
    std::sort(wanted.begin(), wanted.end());
    std::lock_guard<std::mutex> held(db_->connection);
    if (!Usable()) return found;
    std::vector<FileStamp> unseen;
    const int rc = db_->LookUp(wanted, stamps, found, unseen);
    std::lock_guard<std::mutex> lock(db_->mutex);
    if (rc != SQLITE_OK) {
        db_->Fault(rc);
        found.assign(stamps.size(), std::nullopt);
    } else {
        db_->seen.insert(db_->seen.end(), unseen.begin(), unseen.end());
    }
    return found;
}

// An entry for a file that may change again without its stamp showing it is never kept.
void ChecksumCache::Store(const FileStamp& stamp, const CachedFile& file) {
    std::unique_lock<std::mutex> lock(db_->mutex);
    if (db_->off || !Settled(stamp, db_->recordedNs)) return;
    db_->pending.emplace_back(stamp, file);
    if (db_->pending.size() >= BatchSize) db_->HandOver(lock);
}

void ChecksumCache::Flush() {
    {
        std::unique_lock<std::mutex> lock(db_->mutex);
        db_->WaitUntilWritten(lock);
        db_->spare = std::vector<Entries>();
        db_->pending = Entries();
    }
    // The pages read and written so far are not needed again soon: a scan flushes once its
    // files are read.
    std::lock_guard<std::mutex> held(db_->connection);
    if (db_->db != nullptr) sqlite3_db_release_memory(db_->db);
}

std::future<std::unique_ptr<ChecksumCache>> OpenChecksumCacheAside(const std::string& folder) {
    const auto openedAt = std::chrono::system_clock::now();
    return std::async(std::launch::async, [folder, openedAt] {
        return std::make_unique<ChecksumCache>(folder, ChecksumCache::LockWait, openedAt);
    });
}

std::string DefaultCacheFolder() {
    // Relative paths in XDG variables are to be ignored.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/vevizodav";
    return HomeFolder() + "/.cache/vevizodav";
}

bool ClearChecksumCache(const std::string& folder, std::string& error) {
    const int failed = RemoveDatabaseFiles(CachePath(folder));
    if (failed != 0) error = std::strerror(failed);
    return failed == 0;
}

}  // namespace vz
