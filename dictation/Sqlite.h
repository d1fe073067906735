// A small owner of SQLite's C handles: a database connection, prepared statements and
// transactions, each closed, finalised or rolled back when it goes out of scope. Failures
// throw CSqliteError with SQLite's result code and message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace varto {

class CSqliteError : public std::runtime_error {
public:
    CSqliteError(int code, const std::string& message)
        : std::runtime_error(message), m_code(code) {}
    // SQLite's primary result code (SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_BUSY, ...).
    int Code() const { return m_code & 0xFF; }

private:
    int m_code;
};

// SQLite itself cannot be loaded (its module varto-sqlite is missing: the installation is
// incomplete). Not a CSqliteError, so that no caller takes it for a fault of the history file
// and moves the file aside.
class CSqliteMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CSqlite {
public:
    // Opens (creating when `create`) the database file; ":memory:" is a private database.
    CSqlite(const std::string& path, bool create, bool readOnly = false);
    ~CSqlite();
    CSqlite(const CSqlite&) = delete;
    CSqlite& operator=(const CSqlite&) = delete;

    // Runs one or more statements that return nothing of interest.
    void Exec(const std::string& sql);
    // How long a statement waits for another connection's lock before it fails with BUSY.
    void SetBusyTimeout(int ms);
    std::int64_t LastInsertId() const;
    sqlite3* Handle() const { return m_db; }
    // Throws CSqliteError for `code` when it is not a success.
    void Check(int code) const;

private:
    sqlite3* m_db = nullptr;
};

class CStatement {
public:
    CStatement(CSqlite& db, std::string_view sql);
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    // Parameters count from 1.
    CStatement& Bind(int index, std::int64_t value);
    CStatement& Bind(int index, int value) { return Bind(index, std::int64_t{value}); }
    CStatement& Bind(int index, double value);
    CStatement& Bind(int index, std::string_view text);
    // True while there is a row to read; false when the statement has run to its end.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    // Ready to run again with new parameters.
    void Reset();

    // Columns count from 0.
    std::int64_t Int(int column) const;
    double Double(int column) const;
    std::string Text(int column) const;

private:
    CSqlite& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// BEGIN IMMEDIATE: takes the write lock at once (waiting for it up to the busy timeout), so two
// writers never deadlock halfway. Rolled back unless Commit was called.
class CTransaction {
public:
    explicit CTransaction(CSqlite& db);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    void Commit();

private:
    CSqlite& m_db;
    bool m_done = false;
};

} // namespace varto
