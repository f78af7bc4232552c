#pragma once

// SQL run on a database file through a connection of the test's own, the
// way another program (or a damaged disk) would change it. The suite links
// SQLite itself.

#include <sqlite3.h>

#include <string>

namespace testsupport {

// Runs `sql` (several statements may follow each other); "" on success,
// else SQLite's message.
inline std::string rawSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
    } else {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            error = message ? message : "error";
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

// How rawValue opens the file: read-only, or as the next program to use it
// would, which first rolls back what a killed writer left half done (a
// read-only connection cannot, and reads nothing).
enum class RawOpen { ReadOnly, AsNextUser };

// The first column of the first row of `sql`, as text ("" when none).
inline std::string rawValue(const std::string& path, const std::string& sql, RawOpen how = RawOpen::ReadOnly)
{
    sqlite3* db = nullptr;
    std::string value;
    const int flags = how == RawOpen::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            value = text ? text : "";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

}
