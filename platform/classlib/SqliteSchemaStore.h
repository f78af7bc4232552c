#pragma once

// The SQLite side of the store: a database file, opened by Database.h and
// owned from then on. It is marked as ours in its header, PRAGMA
// application_id = kApplicationId ("QRVO") and PRAGMA user_version = the
// layout of qurvo_migrations; a file with either set to anything else is
// another application's. Statements are prepared once per connection and
// kept for the next use.

#include "ClassLib.h"
#include "SqlStatement.h"
#include "SqliteHandles.h"
#include "StoreConnection.h"

#include <cstdint>
#include <map>

#include <sys/types.h>

namespace database {

inline constexpr int32_t kApplicationId = 0x5152564F;

class CL_API SqliteSchemaStore : public StoreConnection {
public:
    // `path` names the file in messages, and is the file current() checks.
    SqliteSchemaStore(SqliteDb db, std::string path);

    const std::string& where() const override { return m_path; }
    rt::Result<StoreMarking> marking() override;
    rt::Result<void> mark(long format) override;
    rt::Result<std::map<std::string, StoredTable>> tables() override;
    rt::Result<void> begin() override;
    rt::Result<void> commit() override;
    void rollback() override;
    rt::Result<void> beginReading() override;
    rt::Result<void> execute(std::string_view sql, std::span<const std::string> values = {}) override;
    rt::Result<Rows> query(std::string_view sql, std::span<const std::string> values = {}) override;
    Kind kind() const override { return Kind::Sqlite; }
    bool current() const override;
    rt::Result<std::string> stamp() override;
    bool stampIsLocal() const override { return true; }

protected:
    rt::Result<void> send(const std::string&, const std::string&) override { return {}; }

private:
    SqliteDb m_db;
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::map<std::string, SqlStatement, std::less<>> m_statements;
};

}
