/*
 * Keeps a catalogue in an SQLite file: opens or makes it, checks its schema, and reads and writes
 * the rows of its folders and files. Open comes first, since the other methods use the connection
 * it makes, and it accepts a file that already has content only when CheckSchema finds exactly the
 * expected tables and index. A writer then goes through Begin, Drive, Files, Store or Forget, and
 * Commit; a matcher asks for sizes first and then for the files of a size. The queries share one
 * deadline, restarted by the method that runs them, and failures pass through Fail, which keeps
 * the message for Error().
 */
#include "catalog/CatalogueFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "cache/CacheStatements.h"

namespace vz {

namespace {

// These texts both create the schema and are compared with the SQL that SQLite has stored,
// character for character. Changing even a space here makes CheckSchema refuse the catalogues
// already written.
const char* const DrivesTable =
    "drives(id INTEGER PRIMARY KEY, label TEXT NOT NULL, folder TEXT NOT NULL,"
    " made INTEGER NOT NULL)";
const char* const FilesTable =
    "files(drive INTEGER NOT NULL, path TEXT NOT NULL, size INTEGER NOT NULL,"
    " mtime_ns INTEGER NOT NULL, sha256 BLOB NOT NULL, PRIMARY KEY(drive, path)) WITHOUT ROWID";
const char* const SizeIndex = "files_by_size ON files(size)";
// No query of a catalogue's own takes near this long on a drive's million files.
constexpr std::chrono::seconds QueryLimit{60};
// Counted in instructions of SQLite's virtual machine, not rows: the deadline is looked at about
// once in this many.
constexpr int ProgressSteps = 10000;

using Clock = std::chrono::steady_clock;

// The tables, the index and the version are made in one transaction, so an interrupted creation
// leaves the file empty with version 0, which CheckSchema still takes as fresh.
std::string CreateSchema() {
    return std::string("BEGIN IMMEDIATE; CREATE TABLE ") + DrivesTable + "; CREATE TABLE " +
           FilesTable + "; CREATE INDEX " + SizeIndex +
           "; PRAGMA user_version = " + std::to_string(CatalogueSchemaVersion) + "; COMMIT;";
}

// The pointer is fetched before the length, the order SQLite asks for, as the fetch may convert
// the value. The length is passed on, so a NUL inside the text is kept and PlainRelativePath can
// refuse it. NULL and zero-length values both give an empty string.
std::string Column(sqlite3_stmt* s, int column) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(s, column));
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

// The type is tested before the bytes are asked for, so a text of 32 characters is not taken for a
// digest. On false, `sha` is left as it was.
bool ShaColumn(sqlite3_stmt* s, int column, Sha256& sha) {
    if (sqlite3_column_type(s, column) != SQLITE_BLOB || sqlite3_column_bytes(s, column) != 32)
        return false;
    std::memcpy(sha.data(), sqlite3_column_blob(s, column), sha.size());
    return true;
}

// A relative path as the catalogue keeps it: no empty, "." or ".." part, no NUL.
bool PlainRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    if (path.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        // The last part has no slash after it, so the end of the path stands in for one. "a/b"
        // gives "a", then "b", and ends with start at 4, past its size of 3; "a//b" gives an empty
        // second part and is refused.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Owns one prepared statement. A failed prepare leaves s_ null: the binds then do nothing, Step
// reports SQLITE_ERROR, and the caller learns of it there, so the constructor needs no check of
// its own. Bind positions count from 1.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* Get() const { return s_; }
    Statement& Bind(int at, std::int64_t value) {
        sqlite3_bind_int64(s_, at, value);
        return *this;
    }
    Statement& Bind(int at, const std::string& text) {
        // SQLITE_TRANSIENT has SQLite take its own copy, so the caller's string may go before Step
        // runs.
        sqlite3_bind_text(s_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int at, const Sha256& sha) {
        sqlite3_bind_blob(s_, at, sha.data(), static_cast<int>(sha.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return s_ == nullptr ? SQLITE_ERROR : sqlite3_step(s_); }

private:
    sqlite3_stmt* s_ = nullptr;
};

// The full path of a catalogued file split into its folder and name, when the folder is
// absolute and the path plain; an empty label takes the folder's place.
bool CopyOf(std::string label, const std::string& folder, const std::string& path,
            std::int64_t size, std::int64_t mtimeNs, CatalogueCopy& copy) {
    if (folder.empty() || folder.front() != '/' || !PlainRelativePath(path)) return false;
    // The split is made on the joined path, so subfolders move to the folder side: "/mnt/a" with
    // "b/c.txt" gives folder "/mnt/a/b/" and name "c.txt". A folder that already ends in a slash,
    // as "/" does, gets no second one.
    const std::string full = (folder.back() == '/' ? folder : folder + '/') + path;
    const std::size_t slash = full.rfind('/');
    // Its rows need a label to tell them from a local folder.
    if (label.empty()) label = folder;
    copy = CatalogueCopy{std::move(label), full.substr(0, slash + 1), full.substr(slash + 1), size,
                         mtimeNs};
    return true;
}

struct CataloguedDrive {
    std::string label, folder;
};

}  // namespace

struct CatalogueFile::Database {
    sqlite3* db = nullptr;
    Clock::time_point deadline = Clock::now() + QueryLimit;
    std::unique_ptr<Statement> ofSize;  // of FilesOfSize, with the drives it names
    std::unordered_map<std::int64_t, CataloguedDrive> drives;
    ~Database() {
        // The kept statement is finalized first, as sqlite3_close_v2 puts off the real closing
        // while a statement of the connection is left.
        ofSize.reset();
        sqlite3_close_v2(db);
    }
    // Run by SQLite in the middle of a query; a result other than 0 interrupts it, and the Step
    // under way returns an error that reaches Fail.
    static int TooLong(void* data) {
        return Clock::now() > static_cast<Database*>(data)->deadline ? 1 : 0;
    }
    void StartQuery() { deadline = Clock::now() + QueryLimit; }
};

// These are defined here because the header only declares Database, and unique_ptr needs the whole
// type to destroy it.
CatalogueFile::CatalogueFile() = default;
CatalogueFile::~CatalogueFile() = default;
CatalogueFile::CatalogueFile(CatalogueFile&&) noexcept = default;
CatalogueFile& CatalogueFile::operator=(CatalogueFile&&) noexcept = default;

bool CatalogueFile::Fail(int rc) {
    // Damage replaces an earlier message, while another failure keeps the first one, which is
    // nearer the cause. The result is always false, so that callers can write `rc == SQLITE_OK ||
    // Fail(rc)`.
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
        error_ = path_ + " is not a catalogue, or a damaged one (" + sqlite3_errstr(rc) + ")";
    } else if (error_.empty()) {
        error_ = path_ + ": " + (db_ && db_->db ? sqlite3_errmsg(db_->db) : sqlite3_errstr(rc));
    }
    return false;
}

bool CatalogueFile::Open(const std::string& path, Mode mode) {
    path_ = path;
    error_.clear();
    db_ = std::make_unique<Database>();
    const int flags =
        (mode == Mode::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
        SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    // A handle can be set even when opening fails; it sits in db_, so Database closes it. SQLite
    // reads little at this point, so a file that is no database may show itself only at a later
    // statement.
    int rc = sqlite3_open_v2(path.c_str(), &db_->db, flags, nullptr);
    if (rc == SQLITE_CANTOPEN && mode == Mode::Read) {
        error_ = "no catalogue " + path;
        return false;
    }
    if (rc != SQLITE_OK) return Fail(rc);
    // The handler keeps the address of the Database, which is on the heap and so stays the same
    // when the CatalogueFile is moved.
    sqlite3_progress_handler(db_->db, ProgressSteps, Database::TooLong, db_.get());
    if ((rc = RefuseSchemaCode(db_->db)) != SQLITE_OK) return Fail(rc);
    bool fresh = false;
    if (!CheckSchema(fresh)) return false;
    if (!fresh) return true;
    // An empty file opens as a valid database without tables. Only writing may fill it; a reader
    // reports it instead.
    if (mode == Mode::Read) {
        error_ = path + " is not a catalogue: it is empty";
        return false;
    }
    return (rc = Execute(db_->db, CreateSchema().c_str())) == SQLITE_OK || Fail(rc);
}

bool CatalogueFile::CheckSchema(bool& fresh) {
    db_->StartQuery();
    Statement version(db_->db, "PRAGMA user_version");
    int rc = version.Step();
    if (rc != SQLITE_ROW) return Fail(rc);
    const std::int64_t made = sqlite3_column_int64(version.Get(), 0);
    Statement objects(db_->db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    std::vector<std::string> found;
    while ((rc = objects.Step()) == SQLITE_ROW) {
        found.push_back(Column(objects.Get(), 0) + " " + Column(objects.Get(), 1) + " " +
                        Column(objects.Get(), 2) + " " + Column(objects.Get(), 3));
    }
    if (rc != SQLITE_DONE) return Fail(rc);
    // Both are needed: version 0 with tables in it is some other database, and goes on to be
    // refused below.
    fresh = made == 0 && found.empty();
    if (fresh) return true;
    if (made > CatalogueSchemaVersion) {
        error_ = path_ + " is a catalogue of a newer version (schema " + std::to_string(made) +
                 "); this version reads schema " + std::to_string(CatalogueSchemaVersion);
        return false;
    }
    // SQLite lists the objects in its own order, so they are sorted to compare with `expected`,
    // which must itself be written in sorted order. One more object, such as a view or a trigger,
    // makes the lists differ.
    std::sort(found.begin(), found.end());
    const std::vector<std::string> expected{
        std::string("index files_by_size files CREATE INDEX ") + SizeIndex,
        std::string("table drives drives CREATE TABLE ") + DrivesTable,
        std::string("table files files CREATE TABLE ") + FilesTable};
    if (made == CatalogueSchemaVersion && found == expected) return true;
    error_ = path_ + " is a damaged catalogue: its tables are not those of schema " +
             std::to_string(CatalogueSchemaVersion);
    return false;
}

bool CatalogueFile::Begin() {
    db_->StartQuery();
    // IMMEDIATE takes the write lock now, so a second writer is met here and not halfway through
    // the rows. Nothing rolls back explicitly: closing the connection drops what was not
    // committed.
    const int rc = Execute(db_->db, "BEGIN IMMEDIATE");
    return rc == SQLITE_OK || Fail(rc);
}

bool CatalogueFile::Commit() {
    db_->StartQuery();
    const int rc = Execute(db_->db, "COMMIT");
    return rc == SQLITE_OK || Fail(rc);
}

std::int64_t CatalogueFile::Drive(const std::string& folder, const std::string& label,
                                  std::int64_t made) {
    db_->StartQuery();
    Statement find(db_->db, "SELECT id FROM drives WHERE folder = ?");
    find.Bind(1, folder);
    int rc = find.Step();
    if (rc == SQLITE_ROW) {
        // A known folder keeps its id, so the file rows that refer to it stay valid while the
        // label and time are renewed.
        const std::int64_t id = sqlite3_column_int64(find.Get(), 0);
        Statement update(db_->db, "UPDATE drives SET label = ?, made = ? WHERE id = ?");
        update.Bind(1, label).Bind(2, made).Bind(3, id);
        if ((rc = update.Step()) == SQLITE_DONE) return id;
    } else if (rc == SQLITE_DONE) {
        Statement add(db_->db, "INSERT INTO drives(label, folder, made) VALUES (?, ?, ?)");
        add.Bind(1, label).Bind(2, folder).Bind(3, made);
        // `id` is an INTEGER PRIMARY KEY and therefore the rowid itself, which makes the last
        // rowid the new drive's id.
        if ((rc = add.Step()) == SQLITE_DONE) return sqlite3_last_insert_rowid(db_->db);
    }
    Fail(rc);
    return -1;
}

bool CatalogueFile::Files(std::int64_t drive,
                          std::unordered_map<std::string, CataloguedFile>& files) {
    db_->StartQuery();
    Statement all(db_->db, "SELECT path, size, mtime_ns, sha256 FROM files WHERE drive = ?");
    all.Bind(1, drive);
    int rc;
    while ((rc = all.Step()) == SQLITE_ROW) {
        // A size of -1 equals no real file's size, so the comparison in FolderCatalogue::Take
        // fails and the file is hashed anew.
        CataloguedFile file;
        file.size = sqlite3_column_int64(all.Get(), 1);
        file.mtimeNs = sqlite3_column_int64(all.Get(), 2);
        // A digest that is not one is read again.
        if (!ShaColumn(all.Get(), 3, file.sha)) file.size = -1;
        files[Column(all.Get(), 0)] = file;
    }
    return rc == SQLITE_DONE || Fail(rc);
}

bool CatalogueFile::Store(std::int64_t drive, const std::string& path, const CataloguedFile& file) {
    db_->StartQuery();
    // The key is (drive, path), so a file stored again replaces its old row.
    Statement store(db_->db, "INSERT OR REPLACE INTO files VALUES (?, ?, ?, ?, ?)");
    store.Bind(1, drive).Bind(2, path).Bind(3, file.size).Bind(4, file.mtimeNs).Bind(5, file.sha);
    const int rc = store.Step();
    return rc == SQLITE_DONE || Fail(rc);
}

bool CatalogueFile::Forget(std::int64_t drive, const std::string& path) {
    db_->StartQuery();
    Statement forget(db_->db, "DELETE FROM files WHERE drive = ? AND path = ?");
    forget.Bind(1, drive).Bind(2, path);
    const int rc = forget.Step();
    return rc == SQLITE_DONE || Fail(rc);
}

bool CatalogueFile::Sizes(std::vector<std::int64_t>& sizes) {
    db_->StartQuery();
    Statement all(db_->db, "SELECT DISTINCT size FROM files ORDER BY size");
    int rc;
    while ((rc = all.Step()) == SQLITE_ROW) sizes.push_back(sqlite3_column_int64(all.Get(), 0));
    return rc == SQLITE_DONE || Fail(rc);
}

bool CatalogueFile::Labels(std::vector<std::string>& labels) {
    db_->StartQuery();
    Statement all(db_->db, "SELECT label FROM drives ORDER BY id");
    int rc;
    while ((rc = all.Step()) == SQLITE_ROW) labels.push_back(Column(all.Get(), 0));
    return rc == SQLITE_DONE || Fail(rc);
}

bool CatalogueFile::Copies(std::int64_t size, const Sha256& sha,
                           std::vector<CatalogueCopy>& copies) {
    db_->StartQuery();
    Statement find(db_->db,
                   "SELECT drives.label, drives.folder, files.path, files.mtime_ns, files.sha256"
                   " FROM files JOIN drives ON drives.id = files.drive WHERE files.size = ?"
                   " AND files.sha256 = ? ORDER BY drives.id, files.path");
    find.Bind(1, size).Bind(2, sha);
    int rc;
    while ((rc = find.Step()) == SQLITE_ROW) {
        Sha256 held;
        // A row with an unusable digest, or one whose place CopyOf refuses, is passed over without
        // failing the query.
        if (!ShaColumn(find.Get(), 4, held) || held != sha) continue;
        CatalogueCopy copy;
        if (CopyOf(Column(find.Get(), 0), Column(find.Get(), 1), Column(find.Get(), 2), size,
                   sqlite3_column_int64(find.Get(), 3), copy))
            copies.push_back(std::move(copy));
    }
    return rc == SQLITE_DONE || Fail(rc);
}

bool CatalogueFile::RepeatedSizes(std::vector<std::int64_t>& sizes) {
    // Sizes are added to what the vector holds, so one vector can gather several catalogues. Files
    // of sizes 5, 5 and 7 add a single 5.
    db_->StartQuery();
    // The index alone answers it: no file row is read.
    Statement repeated(db_->db,
                       "SELECT size FROM files INDEXED BY files_by_size GROUP BY size"
                       " HAVING count(*) > 1 ORDER BY size");
    int rc;
    while ((rc = repeated.Step()) == SQLITE_ROW)
        sizes.push_back(sqlite3_column_int64(repeated.Get(), 0));
    return rc == SQLITE_DONE || Fail(rc);
}

bool CatalogueFile::FilesOfSize(std::int64_t size,
                                std::vector<std::pair<CatalogueCopy, Sha256>>& files) {
    db_->StartQuery();
    int rc;
    // The first call loads the drives and prepares the query, and later calls reuse both, as this
    // runs once for each shared size. Drives added after that call are not in the map. If loading
    // fails, ofSize stays null and the next call loads again.
    if (!db_->ofSize) {
        Statement drives(db_->db, "SELECT id, label, folder FROM drives");
        while ((rc = drives.Step()) == SQLITE_ROW)
            db_->drives[sqlite3_column_int64(drives.Get(), 0)] =
                CataloguedDrive{Column(drives.Get(), 1), Column(drives.Get(), 2)};
        if (rc != SQLITE_DONE) return Fail(rc);
        db_->ofSize = std::make_unique<Statement>(
            db_->db,
            "SELECT sha256, drive, path, mtime_ns FROM files WHERE size = ? ORDER BY drive, path");
    }
    Statement& ofSize = *db_->ofSize;
    // SQLite refuses to bind to a statement that is still partway through its rows, so the reset
    // comes before the new size.
    sqlite3_reset(ofSize.Get());
    ofSize.Bind(1, size);
    while ((rc = ofSize.Step()) == SQLITE_ROW) {
        sqlite3_stmt* row = ofSize.Get();
        std::pair<CatalogueCopy, Sha256> file;
        const auto drive = db_->drives.find(sqlite3_column_int64(row, 1));
        // A row whose drive is not in the table has no folder to build a path from, so it is
        // skipped.
        if (drive == db_->drives.end() || !ShaColumn(row, 0, file.second)) continue;
        if (CopyOf(drive->second.label, drive->second.folder, Column(row, 2), size,
                   sqlite3_column_int64(row, 3), file.first))
            files.push_back(std::move(file));
    }
    return rc == SQLITE_DONE || Fail(rc);
}

}  // namespace vz
