#include "SqliteSchemaStore.h"

#include "SqlStatement.h"

namespace database {

SqliteSchemaStore::SqliteSchemaStore(sqlite3* db, std::string path)
    : m_db(db)
    , m_path(std::move(path))
{
}

rt::Result<StoreMarking> SqliteSchemaStore::marking()
{
    auto id = query("PRAGMA application_id");
    if (!id)
        return id.error();
    auto version = query("PRAGMA user_version");
    if (!version)
        return version.error();
    auto number = [](const std::vector<std::vector<std::string>>& rows) {
        return rows.empty() || rows[0].empty() ? 0L : std::atol(rows[0][0].c_str());
    };
    const long application = number(*id);
    const long format = number(*version);
    StoreMarking marking;
    if (application == kApplicationId) {
        marking.kind = StoreMarking::Kind::Ours;
        marking.format = format;
    } else if (application != 0 || format != 0) {
        marking.kind = StoreMarking::Kind::Foreign;
    }
    return marking;
}

rt::Result<void> SqliteSchemaStore::mark(long format)
{
    // Pragmas take no bound values; both are numbers of ours.
    if (auto id = execute("PRAGMA application_id = " + std::to_string(kApplicationId)); !id)
        return id;
    return execute("PRAGMA user_version = " + std::to_string(format));
}

rt::Result<std::map<std::string, StoredTable>> SqliteSchemaStore::tables()
{
    std::map<std::string, StoredTable> found;
    auto objects = query("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view')"
                         " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!objects)
        return objects.error();
    for (const auto& row : *objects)
        found[row[0]].view = row[1] == "view";
    auto columns = query("SELECT m.name, c.name FROM sqlite_master m, pragma_table_info(m.name) c"
                         " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!columns)
        return columns.error();
    for (const auto& row : *columns)
        found[row[0]].columns.insert(row[1]);
    return found;
}

rt::Result<void> SqliteSchemaStore::begin()
{
    // IMMEDIATE takes the write lock at once, so that two processes that
    // both found a migration missing apply it one after the other.
    return execute("BEGIN IMMEDIATE");
}

rt::Result<void> SqliteSchemaStore::commit()
{
    return execute("COMMIT");
}

void SqliteSchemaStore::rollback()
{
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

rt::Result<void> SqliteSchemaStore::execute(std::string_view sql, std::span<const std::string> values)
{
    auto rows = query(sql, values);
    if (!rows)
        return rows.error();
    return {};
}

rt::Result<std::vector<std::vector<std::string>>> SqliteSchemaStore::query(std::string_view sql,
    std::span<const std::string> values)
{
    auto statement = SqlStatement::prepare(m_db, sql);
    if (!statement)
        return statement.error();
    for (const auto& value : values)
        statement->bind(value);
    std::vector<std::vector<std::string>> rows;
    const int columns = statement->columnCount();
    for (;;) {
        auto row = statement->step();
        if (!row)
            return row.error();
        if (!*row)
            return rows;
        auto& out = rows.emplace_back();
        for (int i = 0; i < columns; ++i)
            out.push_back(statement->text(i));
    }
}

}
