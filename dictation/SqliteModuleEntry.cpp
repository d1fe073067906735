// The module `varto-sqlite`: SQLite's functions, as CSqlite calls them.
#include "dictation/SqliteModule.h"
#include "output/Module.h"

VARTO_MODULE_DEFINE_VERSION()

VARTO_MODULE_EXPORT const varto::detail::CSqliteApi* varto_sqlite_api() {
    // The entries are matched to CSqliteApi's members by position, so both lists must keep the
    // same order. The compiler catches a swap only where the signatures differ: sqlite3_step and
    // sqlite3_reset both take a statement and return int, so exchanging them would compile and
    // call the wrong function. An entry left off the end would become a null pointer.
    static const varto::detail::CSqliteApi api{sqlite3_open_v2,
                                               sqlite3_close_v2,
                                               sqlite3_errmsg,
                                               sqlite3_errstr,
                                               sqlite3_extended_result_codes,
                                               sqlite3_exec,
                                               sqlite3_free,
                                               sqlite3_busy_timeout,
                                               sqlite3_last_insert_rowid,
                                               sqlite3_prepare_v2,
                                               sqlite3_finalize,
                                               sqlite3_bind_int64,
                                               sqlite3_bind_double,
                                               sqlite3_bind_text,
                                               sqlite3_step,
                                               sqlite3_reset,
                                               sqlite3_clear_bindings,
                                               sqlite3_column_int64,
                                               sqlite3_column_double,
                                               sqlite3_column_text,
                                               sqlite3_column_bytes};
    // The table is static, so the pointer outlives this call; CSqlite's code keeps a reference to
    // it and calls through it from then on.
    return &api;
}
