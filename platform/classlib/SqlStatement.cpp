/*
 * Wraps one prepared statement through its cycle: prepare, bind the values in order, step until
 * false while reading the columns of each row, then reset before the next use. `m_next` holds the
 * number of the next parameter.
 */
#include "SqlStatement.h"

#include "DatabaseError.h"

#include <sqlite3.h>

namespace {

// SQLite keeps the message of the latest call on the connection, so this must be asked for before
// another call replaces it.
rt::Error failure(sqlite3* db)
{
    return { DatabaseError::Query, std::string("Error de la base de datos: ") + sqlite3_errmsg(db) + "." };
}

}

SqlStatement::SqlStatement(sqlite3* db, SqliteStatementHandle statement)
    : m_db(db)
    , m_statement(std::move(statement))
{
}

rt::Result<SqlStatement> SqlStatement::prepare(sqlite3* db, std::string_view sql)
{
    sqlite3_stmt* raw = nullptr;
    // The length is passed because a string_view need not end in a null. Text after the first
    // statement is not compiled, hence one statement per call.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return failure(db);
    }
    return SqlStatement(db, SqliteStatementHandle(raw));
}

SqlStatement& SqlStatement::bind(std::string_view utf8)
{
    // SQLITE_TRANSIENT has SQLite copy the bytes, so `utf8` need not outlive the call.
    sqlite3_bind_text(m_statement.get(), m_next++, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

rt::Result<bool> SqlStatement::step()
{
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return failure(m_db);
}

void SqlStatement::reset()
{
    sqlite3_reset(m_statement.get());
    // sqlite3_reset keeps the bound values, so they are cleared apart; parameters count from 1
    // again.
    sqlite3_clear_bindings(m_statement.get());
    m_next = 1;
}

int SqlStatement::columnCount() const { return sqlite3_column_count(m_statement.get()); }

std::string SqlStatement::text(int column) const
{
    // The text is fetched before its length, because the fetch may convert the value and change
    // its size. NULL and an empty text both come out as "".
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column)))
             : std::string();
}
