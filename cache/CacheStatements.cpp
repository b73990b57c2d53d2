/*
 * Owns a prepared SQLite statement from compiling to finalizing. Callers bind values, step, then
 * read the columns of the current row; a flag set by stepping lets the next bind rewind the
 * statement by itself. Two free functions work on the connection: one runs plain SQL, the other
 * restricts what a schema may do.
 */
#include "cache/CacheStatements.h"

#include <cstring>
#include <utility>

namespace vz {

SqlStatement::SqlStatement(sqlite3* db, const char* sql)
    : error_(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr)) {}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(statement_);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      error_(other.error_),
      stepped_(other.stepped_) {}

// Swapping hands the old statement to `other`, whose destructor finalizes it.
SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    std::swap(statement_, other.statement_);
    std::swap(error_, other.error_);
    std::swap(stepped_, other.stepped_);
    return *this;
}

void SqlStatement::Reset() {
    sqlite3_reset(statement_);
    stepped_ = false;
}

SqlStatement& SqlStatement::Bind(int at, std::int64_t value) {
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    if (stepped_) Reset();
    sqlite3_bind_int64(statement_, at, value);
    return *this;
}

// The bits are copied as they are: 2^64 - 1 is stored as -1, and Unsigned() turns it back.
SqlStatement& SqlStatement::Bind(int at, std::uint64_t value) {
    std::int64_t same;
    std::memcpy(&same, &value, sizeof same);
    return Bind(at, same);
}

SqlStatement& SqlStatement::BindNull(int at) {
    if (stepped_) Reset();
    sqlite3_bind_null(statement_, at);
    return *this;
}

int SqlStatement::Step() {
    // With nothing compiled this gives the compile error, or SQLITE_MISUSE for a
    // default-constructed object.
    if (statement_ == nullptr) return error_;
    stepped_ = true;
    return sqlite3_step(statement_);
}

std::int64_t SqlStatement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::uint64_t SqlStatement::Unsigned(int column) const {
    const std::int64_t value = Int(column);
    std::uint64_t same;
    std::memcpy(&same, &value, sizeof same);
    return same;
}

bool SqlStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

bool SqlStatement::IsInteger(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}

// The text belongs to SQLite and is gone after the next Step or Reset, so callers copy what they
// keep.
const char* SqlStatement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

int Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int RefuseSchemaCode(sqlite3* db) {
    for (const int option : {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW,
                             SQLITE_DBCONFIG_TRUSTED_SCHEMA}) {
        // The 0 switches the option off; the first failure ends the loop with its code.
        if (const int rc = sqlite3_db_config(db, option, 0, nullptr)) return rc;
    }
    return sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

}  // namespace vz
