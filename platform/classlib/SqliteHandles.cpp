/*
 * Releases SQLite's handles for their owners; statements must go before their connection, which
 * sqlite3_close does not close while any remain.
 */
#include "SqliteHandles.h"

#include <sqlite3.h>

void SqliteClose::operator()(sqlite3* db) const { sqlite3_close(db); }

void SqliteFinalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
