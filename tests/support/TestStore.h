#pragma once

// The two stores a suite runs on, as a test parameter: an SQLite file, and a
// database of its own on the test process's private PostgreSQL server
// (PgServer.h).
//
//     class RaxoTest : public ::testing::TestWithParam<testsupport::Store> ...
//     INSTANTIATE_TEST_SUITE_P(Stores, RaxoTest, testsupport::kBothStores, testsupport::storeName);
//
// TestDatabase is one test's fresh database of the store: location() is
// what --db or raxo::setDatabasePath() take. On the server the demo users'
// passwords go to the desk's data folder, so it points XDG_DATA_HOME into
// the test's own folder.

#include "PgServer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testsupport {

enum class Store {
    Sqlite,
    Postgres,
};

inline void PrintTo(Store store, std::ostream* out) { *out << (store == Store::Sqlite ? "SQLite" : "PostgreSQL"); }

inline const auto kBothStores = ::testing::Values(Store::Sqlite, Store::Postgres);

inline std::string storeName(const ::testing::TestParamInfo<Store>& info)
{
    return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

class TestDatabase {
public:
    // `file`: the database's path in `folder`, on SQLite.
    TestDatabase(Store store, const TempFolder& folder, const std::string& file = "db/qurvo.db");

    Store store() const { return m_store; }
    // Empty when the server could not give one; error() says why.
    const std::string& location() const { return m_location; }
    const std::string& error() const { return m_error; }
    // The server's database name (empty on SQLite).
    const std::string& name() const { return m_name; }

    // SQL run on the database through a connection of the test's own, the
    // way another program would change it: "" on success, else the message.
    std::string sql(const std::string& statements) const;
    // The first column of the first row of `query`, "" when none.
    std::string value(const std::string& query) const;

private:
    Store m_store;
    std::string m_location;
    std::string m_name;
    std::string m_error;
};

}
