#include "SqliteSchemaStore.h"

#include <sqlite3.h>

#include <sys/stat.h>

namespace database {

SqliteSchemaStore::SqliteSchemaStore(SqliteDb db, std::string path)
    : m_db(std::move(db))
    , m_path(std::move(path))
{
    struct stat st { };
    if (::stat(m_path.c_str(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
}

bool SqliteSchemaStore::current() const
{
    // The same path may name another file by now (one removed, or replaced):
    // this connection would answer from a file nobody sees.
    struct stat st { };
    return ::stat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

rt::Result<std::string> SqliteSchemaStore::stamp()
{
    // The header's mark and format, the schema's version (which every change
    // of a table moves) and the migrations applied: read from the file's
    // first pages, which the cache holds.
    auto rows = query("SELECT a.application_id || ' ' || v.user_version || ' ' || s.schema_version || ' '"
                      " || (SELECT group_concat(component || '.' || version, ',') FROM"
                      " (SELECT component, version FROM qurvo_migrations ORDER BY component, version))"
                      " FROM pragma_application_id a, pragma_user_version v, pragma_schema_version s");
    if (!rows)
        return rows.error();
    if (rows->empty() || rows->front().empty())
        return std::string();
    return rows->front().front();
}

rt::Result<StoreMarking> SqliteSchemaStore::marking()
{
    auto id = query("PRAGMA application_id");
    if (!id)
        return id.error();
    auto version = query("PRAGMA user_version");
    if (!version)
        return version.error();
    auto number = [](const Rows& rows) { return rows.empty() || rows[0].empty() ? 0L : std::atol(rows[0][0].c_str()); };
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
    RT_TRY(execute("PRAGMA application_id = " + std::to_string(kApplicationId)));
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

rt::Result<void> SqliteSchemaStore::commit() { return execute("COMMIT"); }

void SqliteSchemaStore::rollback() { sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr); }

rt::Result<void> SqliteSchemaStore::beginReading()
{
    // Deferred: the first read takes the snapshot (a shared lock), which
    // every later read of the transaction keeps.
    return execute("BEGIN DEFERRED");
}

rt::Result<void> SqliteSchemaStore::execute(std::string_view sql, std::span<const std::string> values)
{
    auto rows = query(sql, values);
    if (!rows)
        return rows.error();
    return {};
}

rt::Result<Rows> SqliteSchemaStore::query(std::string_view sql, std::span<const std::string> values)
{
    auto kept = m_statements.find(sql);
    if (kept == m_statements.end()) {
        auto prepared = SqlStatement::prepare(m_db.get(), sql);
        if (!prepared)
            return prepared.error();
        kept = m_statements.emplace(std::string(sql), std::move(*prepared)).first;
    }
    SqlStatement& statement = kept->second;
    statement.reset();
    for (const auto& value : values)
        statement.bind(value);
    Rows rows;
    const int columns = statement.columnCount();
    for (;;) {
        auto row = statement.step();
        if (!row) {
            statement.reset();
            return row.error();
        }
        if (!*row)
            break;
        auto& out = rows.emplace_back();
        out.reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i)
            out.push_back(statement.text(i));
    }
    // A statement left stepping would hold its read lock.
    statement.reset();
    return rows;
}

}
