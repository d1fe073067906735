/*
 * Wraps SQLite connections, statements and transactions, calling the library through a table of
 * function pointers that Lib fetches from a module on first use. Statements and transactions hold
 * a reference to their connection, so it must outlive them. Failed opens, binds and steps throw
 * CSqliteError, while Reset and the column readers report nothing.
 */
#include "dictation/Sqlite.h"

#include "dictation/SqliteModule.h"
#include "output/Module.h"

namespace varto {

namespace detail {

const CSqliteApi& Sqlite() {
    std::string reason;
    const CSqliteApi* api =
        CModule::LoadApi<CSqliteApi>("varto-sqlite", "varto_sqlite_api", reason);
    if (!api)
        throw CSqliteMissing("SQLite cannot be loaded for the history: " + reason);
    return *api;
}

} // namespace detail

namespace {

const detail::CSqliteApi& Lib() {
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const detail::CSqliteApi& api = detail::Sqlite();
    return api;
}

} // namespace

CSqlite::CSqlite(const std::string& path, bool create, bool readOnly) {
    // readOnly wins over create. NOMUTEX leaves out the connection's own lock, so two threads must
    // not use it at the same time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY
                                : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    const int rc = Lib().open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and must be closed here,
        // since the destructor does not run when the constructor throws.
        const std::string message = m_db ? Lib().errmsg(m_db) : Lib().errstr(rc);
        Lib().close_v2(m_db);
        m_db = nullptr;
        throw CSqliteError(rc, message);
    }
    Lib().extended_result_codes(m_db, 1);
}

CSqlite::~CSqlite() {
    Lib().close_v2(m_db);
}

void CSqlite::Check(int code) const {
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw CSqliteError(code, Lib().errmsg(m_db));
}

void CSqlite::Exec(const std::string& sql) {
    char* error = nullptr;
    const int rc = Lib().exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // Copied first, because the message is SQLite's memory and is freed before the throw.
        const std::string message = error ? error : Lib().errstr(rc);
        Lib().free(error);
        throw CSqliteError(rc, message);
    }
}

void CSqlite::SetBusyTimeout(int ms) {
    Check(Lib().busy_timeout(m_db, ms));
}

std::int64_t CSqlite::LastInsertId() const {
    return Lib().last_insert_rowid(m_db);
}

CStatement::CStatement(CSqlite& db, std::string_view sql) : m_db(db) {
    m_db.Check(
        Lib().prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr));
}

CStatement::~CStatement() {
    Lib().finalize(m_stmt);
}

CStatement& CStatement::Bind(int index, std::int64_t value) {
    m_db.Check(Lib().bind_int64(m_stmt, index, value));
    return *this;
}

CStatement& CStatement::Bind(int index, double value) {
    m_db.Check(Lib().bind_double(m_stmt, index, value));
    return *this;
}

CStatement& CStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before Step.
    m_db.Check(Lib().bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT));
    return *this;
}

bool CStatement::Step() {
    const int rc = Lib().step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw CSqliteError(rc, Lib().errmsg(m_db.Handle()));
}

void CStatement::Run() {
    while (Step()) {
    }
    Reset();
}

void CStatement::Reset() {
    // reset alone would keep the old parameter values; its result only repeats an error that Step
    // has already thrown.
    Lib().reset(m_stmt);
    Lib().clear_bindings(m_stmt);
}

std::int64_t CStatement::Int(int column) const {
    return Lib().column_int64(m_stmt, column);
}

double CStatement::Double(int column) const {
    return Lib().column_double(m_stmt, column);
}

std::string CStatement::Text(int column) const {
    // The text is fetched before its length, so that the length counts the bytes of the UTF-8
    // form. A NULL column reads as an empty string.
    const auto* text = Lib().column_text(m_stmt, column);
    const int bytes = Lib().column_bytes(m_stmt, column);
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
    // Set only once COMMIT has succeeded, so after a failed one the destructor still rolls back.
    m_done = true;
}

} // namespace varto
