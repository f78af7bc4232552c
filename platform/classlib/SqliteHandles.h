#pragma once

// Owners of SQLite's raw handles: a connection closes, a statement is
// finalised, when its owner goes.

#include "ClassLib.h"

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

struct CL_API SqliteClose {
    void operator()(sqlite3* db) const;
};

struct CL_API SqliteFinalize {
    void operator()(sqlite3_stmt* statement) const;
};

using SqliteDb = std::unique_ptr<sqlite3, SqliteClose>;
using SqliteStatementHandle = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;
