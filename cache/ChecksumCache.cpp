#include "cache/ChecksumCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
constexpr int SchemaVersion = 1;
// Entries not found by this many scans are dropped; an entry found is marked seen only
// when half of them have passed, so that a rescan writes next to nothing.
constexpr std::int64_t KeepScans = 40;
// At most this many entries (about 100 bytes each); the longest unseen go first.
constexpr std::int64_t MaxEntries = 2'000'000;
// Entries written in one transaction.
constexpr std::size_t BatchSize = 2048;
const char* const DatabaseName = "checksums.sqlite";
constexpr std::chrono::milliseconds RetryPause{50};

const char* const CreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL)"
    " WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS files(device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, mtime_s INTEGER NOT NULL, mtime_ns INTEGER NOT NULL,"
    " ctime_s INTEGER NOT NULL, ctime_ns INTEGER NOT NULL, ends INTEGER, crc INTEGER,"
    " hash_low INTEGER, hash_high INTEGER, proof INTEGER, seen INTEGER NOT NULL,"
    " PRIMARY KEY(device, inode)) WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";

std::string CachePath(const std::string& folder) {
    return folder + "/" + DatabaseName;
}

// SQLite makes its files readable by all; the database is made first, for the owner alone,
// and its journal files take its mode.
int MakePrivateFile(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.IsOpen()) return errno;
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

bool Damaged(int error) {
    return error == SQLITE_CORRUPT || error == SQLITE_NOTADB;
}

}  // namespace

struct ChecksumCache::Database {
    std::mutex mutex;
    std::string path;
    sqlite3* db = nullptr;
    SqlStatement find, store, touch;
    SipKey key;
    std::int64_t scan = 0;
    std::vector<std::pair<FileStamp, CachedFile>> pending;
    std::vector<FileStamp> seen;  // found, and not marked seen for a while
    bool off = false, discard = false;
    std::string warning;

    ~Database() {
        find = SqlStatement();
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

    int Open(std::chrono::milliseconds busyTimeout);
    int CheckVersion(std::int64_t& made);
    int BeginScan();
    int Prepare();
    void WritePending();
    void Prune();
};

int ChecksumCache::Database::Open(std::chrono::milliseconds busyTimeout) {
    if (const int error = MakePrivateFile(path)) return -error;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
    std::int64_t made = 0;
    if ((rc = CheckVersion(made)) != SQLITE_OK) return rc;
    if (made != 0 && made != SchemaVersion) return SQLITE_SCHEMA;
    if ((rc = Execute(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF")) != SQLITE_OK)
        return rc;
    if (made == 0 && (rc = Execute(db, CreateSchema)) != SQLITE_OK) return rc;
    if ((rc = BeginScan()) != SQLITE_OK) return rc;
    return Prepare();
}

// The schema version the database was made with: 0 for a new one, -1 for one with tables
// that this program did not make.
int ChecksumCache::Database::CheckVersion(std::int64_t& made) {
    SqlStatement version(db, "PRAGMA user_version");
    if (version.Error() != SQLITE_OK) return version.Error();
    int rc = version.Step();
    if (rc != SQLITE_ROW) return rc;
    made = version.Int(0);
    if (made != 0) return SQLITE_OK;
    SqlStatement tables(db, "SELECT count(*) FROM sqlite_master");
    if ((rc = tables.Step()) != SQLITE_ROW)
        return tables.Error() != SQLITE_OK ? tables.Error() : rc;
    if (tables.Int(0) != 0) made = -1;
    return SQLITE_OK;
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
        key = SipKey{read.Unsigned(0), read.Unsigned(1)};
        scan = read.Int(2);
        read.Reset();
        return Execute(db, "COMMIT");
    }
    Execute(db, "ROLLBACK");
    return rc;
}

int ChecksumCache::Database::Prepare() {
    find = SqlStatement(db,
                        "SELECT size, mtime_s, mtime_ns, ctime_s, ctime_ns, ends, crc, hash_low,"
                        " hash_high, proof, seen FROM files WHERE device = ? AND inode = ?");
    store = SqlStatement(db, "INSERT OR REPLACE INTO files VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    touch = SqlStatement(db, "UPDATE files SET seen = ? WHERE device = ? AND inode = ?");
    for (const SqlStatement* s : {&find, &store, &touch}) {
        if (s->Error() != SQLITE_OK) return s->Error();
    }
    return SQLITE_OK;
}

void ChecksumCache::Database::WritePending() {
    if (off || (pending.empty() && seen.empty())) return;
    int rc = Execute(db, "BEGIN IMMEDIATE");
    for (const auto& [stamp, file] : pending) {
        if (rc != SQLITE_OK) break;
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
        store.Bind(13, scan);
        rc = store.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    for (const FileStamp& stamp : seen) {
        if (rc != SQLITE_OK) break;
        touch.Bind(1, scan).Bind(2, stamp.device).Bind(3, stamp.inode);
        rc = touch.Step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    store.Reset();
    touch.Reset();
    if (rc == SQLITE_OK) rc = Execute(db, "COMMIT");
    if (rc != SQLITE_OK) {
        Execute(db, "ROLLBACK");
        Fault(rc);
    }
    pending.clear();
    seen.clear();
}

void ChecksumCache::Database::Prune() {
    if (off) return;
    SqlStatement old(db, "DELETE FROM files WHERE seen < ?");
    old.Bind(1, scan - KeepScans).Step();
    SqlStatement over(db,
                      "DELETE FROM files WHERE seen <"
                      " (SELECT seen FROM files ORDER BY seen DESC LIMIT 1 OFFSET ?)");
    SqlStatement count(db, "SELECT count(*) FROM files");
    if (count.Step() == SQLITE_ROW && count.Int(0) > MaxEntries) over.Bind(1, MaxEntries).Step();
}

ChecksumCache::ChecksumCache(const std::string& folder, std::chrono::milliseconds busyTimeout)
    : db_(std::make_unique<Database>()) {
    db_->path = CachePath(folder);
    if (const int error = MakeFolders(folder, 0700)) {
        db_->Fault(std::strerror(error));
        return;
    }
    int rc = db_->Open(busyTimeout);
    // Some locks are not waited for by SQLite (another program making the database or
    // switching it to WAL at this moment): the whole opening is tried again for a while.
    for (auto waited = RetryPause;
         (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited <= busyTimeout;
         waited += RetryPause) {
        std::this_thread::sleep_for(RetryPause);
        db_ = std::make_unique<Database>();
        db_->path = CachePath(folder);
        rc = db_->Open(busyTimeout);
    }
    if (rc == SQLITE_SCHEMA || Damaged(rc)) {
        // Made by another version, or damaged: never trusted, made afresh.
        const std::string why =
            rc == SQLITE_SCHEMA ? "made by another version" : sqlite3_errstr(rc);
        db_ = std::make_unique<Database>();
        db_->path = CachePath(folder);
        RemoveDatabaseFiles(db_->path);
        rc = db_->Open(busyTimeout);
        if (rc == SQLITE_OK)
            db_->warning = "Checksum cache " + db_->path + " started afresh: " + why;
    }
    if (rc < 0) {
        db_->Fault(std::strerror(-rc));
    } else if (rc != SQLITE_OK) {
        db_->Fault(rc);
    }
}

ChecksumCache::~ChecksumCache() {
    std::lock_guard<std::mutex> lock(db_->mutex);
    db_->WritePending();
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

std::uint64_t ChecksumCache::ProofOf(const FileStamp& stamp) const {
    const std::int64_t fields[] = {static_cast<std::int64_t>(stamp.device),
                                   static_cast<std::int64_t>(stamp.inode),
                                   stamp.size,
                                   stamp.mtimeSec,
                                   stamp.mtimeNsec,
                                   stamp.ctimeSec,
                                   stamp.ctimeNsec};
    return SipHash128(db_->key, fields, sizeof fields).low;
}

std::optional<CachedFile> ChecksumCache::Find(const FileStamp& stamp) {
    std::lock_guard<std::mutex> lock(db_->mutex);
    if (db_->off) return std::nullopt;
    SqlStatement& find = db_->find;
    const int rc = find.Bind(1, stamp.device).Bind(2, stamp.inode).Step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) db_->Fault(rc);
        return std::nullopt;
    }
    if (find.Int(0) != stamp.size || find.Int(1) != stamp.mtimeSec ||
        find.Int(2) != stamp.mtimeNsec || find.Int(3) != stamp.ctimeSec ||
        find.Int(4) != stamp.ctimeNsec)
        return std::nullopt;
    CachedFile file;
    file.hasEnds = !find.IsNull(5);
    file.ends = find.Unsigned(5);
    file.hasWhole = !find.IsNull(6);
    file.crc = static_cast<std::uint32_t>(find.Int(6));
    file.hash = ContentHash{find.Unsigned(7), find.Unsigned(8)};
    file.proof = find.Unsigned(9);
    if (find.Int(10) < db_->scan - KeepScans / 2) db_->seen.push_back(stamp);
    find.Reset();
    return file;
}

void ChecksumCache::Store(const FileStamp& stamp, const CachedFile& file) {
    std::lock_guard<std::mutex> lock(db_->mutex);
    if (db_->off) return;
    db_->pending.emplace_back(stamp, file);
    if (db_->pending.size() >= BatchSize) db_->WritePending();
}

void ChecksumCache::Flush() {
    std::lock_guard<std::mutex> lock(db_->mutex);
    db_->WritePending();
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
