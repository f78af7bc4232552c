#pragma once

// The SQLite side of SchemaStore: a database file is marked as ours in its
// header, PRAGMA application_id = kApplicationId ("QRVO") and PRAGMA
// user_version = the layout of qurvo_migrations. A file with either set to
// anything else is another application's.

#include "ClassLib.h"
#include "SchemaStore.h"

#include <sqlite3.h>

#include <cstdint>

namespace database {

inline constexpr int32_t kApplicationId = 0x5152564F;

class CL_API SqliteSchemaStore : public SchemaStore {
public:
    // `db` stays the caller's; `path` names the file in messages.
    SqliteSchemaStore(sqlite3* db, std::string path);

    const std::string& where() const override { return m_path; }
    rt::Result<StoreMarking> marking() override;
    rt::Result<void> mark(long format) override;
    rt::Result<std::map<std::string, StoredTable>> tables() override;
    rt::Result<void> begin() override;
    rt::Result<void> commit() override;
    void rollback() override;
    rt::Result<void> execute(std::string_view sql, std::span<const std::string> values = {}) override;
    rt::Result<std::vector<std::vector<std::string>>> query(std::string_view sql,
        std::span<const std::string> values = {}) override;
    std::string_view binaryType() const override { return "BLOB"; }

private:
    sqlite3* m_db;
    std::string m_path;
};

}
