#pragma once
// The few SQLite calls the cache makes, each statement owned by one object.
#include <sqlite3.h>

#include <cstdint>

namespace vz {

class SqlStatement {
public:
    SqlStatement() = default;
    // Check Prepared(): a statement that failed to compile holds its error code.
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    int Error() const { return error_; }
    SqlStatement& Bind(int at, std::int64_t value);
    SqlStatement& Bind(int at, std::uint64_t value);  // stored as its signed twin
    SqlStatement& BindNull(int at);
    // SQLITE_ROW, SQLITE_DONE, or an error. The next Bind starts the statement afresh.
    int Step();
    void Reset();
    std::int64_t Int(int column) const;
    std::uint64_t Unsigned(int column) const;
    bool IsNull(int column) const;
    bool IsInteger(int column) const;
    const char* Text(int column) const;  // "" for NULL

private:
    sqlite3_stmt* statement_ = nullptr;
    int error_ = SQLITE_MISUSE;
    bool stepped_ = false;
};

// Runs statements that return no rows; SQLITE_OK or the error.
int Execute(sqlite3* db, const char* sql);
// Keeps the schema from running anything: no trigger fires, no view is read, no function of
// the schema is called, and the schema itself cannot be written. SQLITE_OK or the error.
int RefuseSchemaCode(sqlite3* db);

}  // namespace vz
