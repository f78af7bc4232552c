#pragma once

// A prepared SQLite statement whose values are bound in order, never
// written into its text. Errors carry SQLite's own message and the code
// DatabaseError::Query. A statement belongs to the thread that uses its
// connection.

#include "ClassLib.h"
#include "SqliteHandles.h"

#include "runtime/Result.h"

#include <string>
#include <string_view>

class CL_API SqlStatement {
public:
    static rt::Result<SqlStatement> prepare(sqlite3* db, std::string_view sql);

    // The next parameter (?1, ?2, ... in order), a UTF-8 text.
    SqlStatement& bind(std::string_view utf8);
    // True while a row is ready to be read, false at the end.
    rt::Result<bool> step();
    // Ready to run again: back before its first row, no value bound.
    void reset();

    int columnCount() const;
    std::string text(int column) const;

private:
    SqlStatement(sqlite3* db, SqliteStatementHandle statement);

    sqlite3* m_db;
    SqliteStatementHandle m_statement;
    int m_next = 1;
};
