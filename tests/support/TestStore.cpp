/*
 * Gives a test its own database on either store and runs SQL on it: the constructor settles a
 * location or an error, and sql() and value() then go to the SQLite file by its path or to the
 * shared server by database name.
 */
#include "TestStore.h"

#include "RawSqlite.h"

#include <cstdlib>

namespace testsupport {

TestDatabase::TestDatabase(Store store, const TempFolder& folder, const std::string& file)
    : m_store(store)
{
    if (store == Store::Sqlite) {
        m_location = folder / file;
        return;
    }
    ::setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
    PgServer& server = sharedServer();
    if (!server.running()) {
        m_error = "no PostgreSQL server for the test: " + server.error();
        return;
    }
    m_name = server.newDatabase();
    // An empty name is the server's sign of failure; location() then stays empty too.
    if (m_name.empty()) {
        m_error = "no database for the test: " + server.error();
        return;
    }
    m_location = server.conninfo(m_name);
}

std::string TestDatabase::sql(const std::string& statements) const
{
    if (m_store == Store::Sqlite)
        return rawSql(m_location, statements);
    return sharedServer().sql(m_name, statements);
}

std::string TestDatabase::value(const std::string& query) const
{
    if (m_store == Store::Sqlite)
        return rawValue(m_location, query);
    return sharedServer().value(m_name, query);
}

}
