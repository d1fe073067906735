#include "dictation/Sqlite.h"

#include <sqlite3.h>

namespace varto {

CSqlite::CSqlite(const std::string& path, bool create, bool readOnly) {
    const int flags = (readOnly ? SQLITE_OPEN_READONLY
                                : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw CSqliteError(rc, message);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

CSqlite::~CSqlite() {
    sqlite3_close_v2(m_db);
}

void CSqlite::Check(int code) const {
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw CSqliteError(code, sqlite3_errmsg(m_db));
}

void CSqlite::Exec(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw CSqliteError(rc, message);
    }
}

void CSqlite::SetBusyTimeout(int ms) {
    Check(sqlite3_busy_timeout(m_db, ms));
}

std::int64_t CSqlite::LastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

CStatement::CStatement(CSqlite& db, std::string_view sql) : m_db(db) {
    m_db.Check(sqlite3_prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt,
                                  nullptr));
}

CStatement::~CStatement() {
    sqlite3_finalize(m_stmt);
}

CStatement& CStatement::Bind(int index, std::int64_t value) {
    m_db.Check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

CStatement& CStatement::Bind(int index, double value) {
    m_db.Check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

CStatement& CStatement::Bind(int index, std::string_view text) {
    m_db.Check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT));
    return *this;
}

bool CStatement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw CSqliteError(rc, sqlite3_errmsg(m_db.Handle()));
}

void CStatement::Run() {
    while (Step()) {
    }
    Reset();
}

void CStatement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t CStatement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double CStatement::Double(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

std::string CStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes))
                : std::string();
}

CTransaction::CTransaction(CSqlite& db) : m_db(db) {
    m_db.Exec("BEGIN IMMEDIATE");
}

CTransaction::~CTransaction() {
    if (!m_done) {
        try {
            m_db.Exec("ROLLBACK");
        } catch (const CSqliteError&) {
            // Already rolled back by SQLite itself (after an I/O error, say).
        }
    }
}

void CTransaction::Commit() {
    m_db.Exec("COMMIT");
    m_done = true;
}

} // namespace varto
