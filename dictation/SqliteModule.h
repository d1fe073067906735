// SQLite lives in the module `varto-sqlite` (output/Module.h), loaded when the history is first
// opened: a command that keeps no history (generate, grade, check) starts without mapping
// libsqlite3. The module exports SQLite's own functions, the few that CSqlite calls, as one
// table. Internal to the dictation library.
#pragma once

#include "dictation/Sqlite.h"

#include <sqlite3.h>

#include <string>

namespace varto::detail {

// What `varto-sqlite` exports, as `varto_sqlite_api`.
struct CSqliteApi {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_close_v2) close_v2;
    decltype(&sqlite3_errmsg) errmsg;
    decltype(&sqlite3_errstr) errstr;
    decltype(&sqlite3_extended_result_codes) extended_result_codes;
    decltype(&sqlite3_exec) exec;
    decltype(&sqlite3_free) free;
    decltype(&sqlite3_busy_timeout) busy_timeout;
    decltype(&sqlite3_last_insert_rowid) last_insert_rowid;
    decltype(&sqlite3_prepare_v2) prepare_v2;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_bind_int64) bind_int64;
    decltype(&sqlite3_bind_double) bind_double;
    decltype(&sqlite3_bind_text) bind_text;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_reset) reset;
    decltype(&sqlite3_clear_bindings) clear_bindings;
    decltype(&sqlite3_column_int64) column_int64;
    decltype(&sqlite3_column_double) column_double;
    decltype(&sqlite3_column_text) column_text;
    decltype(&sqlite3_column_bytes) column_bytes;
};

// The module's table, loaded on the first call; throws CSqliteMissing when it cannot be.
const CSqliteApi& Sqlite();

} // namespace varto::detail
