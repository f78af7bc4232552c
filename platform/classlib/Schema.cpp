/*
 * Checks an SQL store against the schema parts registered in this process and applies the
 * migrations it lacks. SchemaRegistration objects put pointers to their parts in one mutex-guarded
 * list, which both entry points copy before they start. examine() reads marking, tables and
 * applied versions inside a reading that is rolled back before any write. bringUpToDate() then
 * marks an unmarked store, runs the missing migrations through apply() and checks the parts' needs
 * last. The first error ends the run, and whatever was committed before it stays.
 */
#include "Schema.h"

#include "DatabaseError.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace database {

namespace {

// The SQL texts below spell this name out again, so they must change together with it.
constexpr std::string_view kMigrationsTable = "qurvo_migrations";

constexpr const char* kCreateMigrationsTable = "CREATE TABLE IF NOT EXISTS qurvo_migrations ("
                                               " component TEXT NOT NULL,"
                                               " version INTEGER NOT NULL,"
                                               " name TEXT NOT NULL,"
                                               " PRIMARY KEY (component, version))";

std::mutex g_partsMutex;
// Borrowed pointers into living SchemaRegistration objects; their order here is the order in which
// parts are migrated.
std::vector<const SchemaPart*> g_parts;

// The lock covers only the copying of pointers, so a registration must outlive every run that took
// the list.
std::vector<const SchemaPart*> registeredParts()
{
    std::lock_guard lock(g_partsMutex);
    return g_parts;
}

// Only for failures found before the first write, because the message tells the user that nothing
// was modified.
rt::Error refused(int code, const SchemaStore& store, const std::string& why)
{
    return { code, store.where() + ": " + why + "; no se ha modificado." };
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The first need of `shapes` that `tables` lacks, described; empty when none.
std::string firstMissing(const std::vector<TableShape>& shapes, const std::map<std::string, StoredTable>& tables)
{
    for (const auto& shape : shapes) {
        auto found = tables.find(shape.name);
        if (found == tables.end())
            return "falta la tabla " + shape.name;
        // A view fails the shape even if it offers the right columns.
        if (found->second.view)
            return shape.name + " es una vista, no una tabla";
        for (const auto& column : shape.columns) {
            if (!found->second.columns.contains(column))
                return "la tabla " + shape.name + " no tiene la columna " + column;
        }
    }
    return {};
}

// An unmarked store is taken only when each table in it is one that a part
// held before versioning, with the columns it had then.
rt::Result<void> checkUnmarked(const SchemaStore& store, const std::vector<const SchemaPart*>& parts,
    const std::map<std::string, StoredTable>& tables)
{
    for (const auto& [name, table] : tables) {
        // No part lists this table, so without the exception its presence would make the store
        // look like another program's.
        if (name == kMigrationsTable)
            continue;
        const TableShape* shape = nullptr;
        for (const auto* part : parts) {
            for (const auto& candidate : part->unversioned) {
                // The search goes on after a match, so if two parts list the same name, the one
                // registered last decides.
                if (candidate.name == name)
                    shape = &candidate;
            }
        }
        if (!shape)
            return refused(DatabaseError::NotOurs, store,
                "no es una base de datos de QURVO (tiene " + std::string(table.view ? "la vista " : "la tabla ")
                    + quoted(name) + ", que no es de este programa)");
        // Only the shape of a table that exists is checked, so a store holding just some of the
        // old tables passes. With old columns x and y, a table with x, y and z is taken, while one
        // with x alone is refused for y.
        if (auto missing = firstMissing({ *shape }, tables); !missing.empty())
            return refused(DatabaseError::Schema, store, missing);
    }
    return {};
}

using Applied = std::map<std::string, std::set<int>>;

rt::Result<Applied> appliedMigrations(SchemaStore& store, const std::map<std::string, StoredTable>& tables)
{
    Applied applied;
    // Marking and creating this table share one transaction in bringUpToDate(), so a marked store
    // without it is not in a state this code leaves behind.
    if (!tables.contains(std::string(kMigrationsTable)))
        return refused(DatabaseError::Schema, store, "falta la tabla " + std::string(kMigrationsTable));
    auto rows = store.query("SELECT component, version FROM qurvo_migrations");
    if (!rows)
        return rt::Error { DatabaseError::Schema, store.where() + ": " + rows.error().message };
    for (const auto& row : *rows) {
        if (row.size() == 2)
            applied[row[0]].insert(std::atoi(row[1].c_str()));
    }
    return applied;
}

// Gives 0 for a part without migrations, so any recorded version from 1 up then counts as newer.
int latest(const SchemaPart& part)
{
    int version = 0;
    for (const auto& migration : part.migrations)
        version = std::max(version, migration.version);
    return version;
}

std::string withTypes(std::string step, std::string_view binary)
{
    constexpr std::string_view token = "{binary}";
    // The search resumes after the inserted text, so a replacement is never scanned again. With
    // BLOB as the type, "a {binary}, b {binary}" matches at 2, resumes at 6 and ends as "a BLOB, b
    // BLOB".
    for (auto at = step.find(token); at != std::string::npos; at = step.find(token, at + binary.size()))
        step.replace(at, token.size(), binary);
    return step;
}

// One transaction: what `work` does is kept whole or not at all.
template <class Work>
rt::Result<void> inTransaction(SchemaStore& store, Work&& work)
{
    if (auto begun = store.begin(); !begun)
        return begun;
    rt::Result<void> done = work();
    if (done)
        done = store.commit();
    // A failed commit comes here as well as failed work; `done` still holds the first error, since
    // rollback() reports none.
    if (!done)
        store.rollback();
    return done;
}

rt::Result<void> apply(SchemaStore& store, const SchemaPart& part, const Migration& migration)
{
    // In the order of ?1, ?2 and ?3 in the INSERT; the lookup before it binds only the first two.
    const std::string values[] = { part.component, std::to_string(migration.version), migration.name };
    auto applied = inTransaction(store, [&]() -> rt::Result<void> {
        // Another process may have applied it while this one waited.
        auto there = store.query(
            "SELECT 1 FROM qurvo_migrations WHERE component = ?1 AND version = ?2", std::span(values).first(2));
        if (!there)
            return there.error();
        // Success with nothing done: the transaction commits empty, and bringUpToDate() still
        // reads the tables again, which it needs because the other process changed them.
        if (!there->empty())
            return {};
        for (const auto& step : migration.steps) {
            if (auto done = store.execute(withTypes(step, store.binaryType())); !done)
                return done;
        }
        // Recorded in the same transaction as the steps, so a failed migration leaves no record
        // and is tried again on the next run.
        return store.execute("INSERT INTO qurvo_migrations (component, version, name) VALUES (?1, ?2, ?3)", values);
    });
    if (!applied)
        return rt::Error { DatabaseError::Migration,
            "No se pudo aplicar la migración " + part.component + " " + std::to_string(migration.version) + " ("
                + migration.name + ") a " + store.where() + ": " + applied.error().message
                + " Se ha deshecho entera." };
    return {};
}

// What the store holds, read at one moment.
struct Found {
    StoreMarking marking;
    // Out of date as soon as anything is written to the store.
    std::map<std::string, StoredTable> tables;
    Applied applied;
};

// Everything that could refuse the store, before the first write.
rt::Result<Found> examine(SchemaStore& store, const std::vector<const SchemaPart*>& parts, UnmarkedStore unmarked)
{
    auto marking = store.marking();
    if (!marking)
        return marking.error();
    auto tables = store.tables();
    if (!tables)
        return tables.error();
    Applied applied;
    switch (marking->kind) {
    case StoreMarking::Kind::Foreign:
        return refused(DatabaseError::NotOurs, store, "es una base de datos de otra aplicación");
    case StoreMarking::Kind::Unmarked:
        // Here even an empty store is refused, before its tables are looked at.
        if (unmarked == UnmarkedStore::Refuse)
            return rt::Error { DatabaseError::Vanished,
                "La base de datos " + store.where()
                    + " ha sido sustituida, mientras el programa la usaba, por una que no es de QURVO; no se ha "
                      "modificado." };
        if (auto taken = checkUnmarked(store, parts, *tables); !taken)
            return taken.error();
        break;
    case StoreMarking::Kind::Ours: {
        if (marking->format < 1)
            return refused(DatabaseError::NotOurs, store,
                "lleva la marca de QURVO pero ningún formato (" + std::to_string(marking->format) + ")");
        // Must come before the migrations table is read, since a higher format may lay that table
        // out differently.
        if (marking->format > kSchemaFormat)
            return refused(DatabaseError::Newer, store,
                "es de una versión más nueva del programa (formato " + std::to_string(marking->format)
                    + "; este programa conoce hasta el " + std::to_string(kSchemaFormat) + ")");
        auto found = appliedMigrations(store, *tables);
        if (!found)
            return found.error();
        applied = std::move(*found);
        // Records of components not registered here are ignored. The set is sorted, so rbegin() is
        // the highest version: with 4 as the latest known, a recorded 5 is refused and a recorded
        // 3 or 4 passes.
        for (const auto* part : parts) {
            auto versions = applied.find(part->component);
            if (versions != applied.end() && !versions->second.empty() && *versions->second.rbegin() > latest(*part))
                return refused(DatabaseError::Newer, store,
                    "es de una versión más nueva del programa (" + part->component + " en la versión "
                        + std::to_string(*versions->second.rbegin()) + "; este programa conoce hasta la "
                        + std::to_string(latest(*part)) + ")");
        }
        break;
    }
    }
    return Found { *marking, std::move(*tables), std::move(applied) };
}

}

SchemaRegistration::SchemaRegistration(SchemaPart part)
    : m_part(std::move(part))
{
    std::lock_guard lock(g_partsMutex);
    // The list keeps this member's address, so the object must stay where it was built.
    g_parts.push_back(&m_part);
}

SchemaRegistration::~SchemaRegistration()
{
    std::lock_guard lock(g_partsMutex);
    std::erase(g_parts, &m_part);
}

rt::Result<void> examineStore(SchemaStore& store, UnmarkedStore unmarked)
{
    if (auto begun = store.beginReading(); !begun)
        return begun;
    auto found = examine(store, registeredParts(), unmarked);
    store.rollback();
    if (!found)
        return found.error();
    return {};
}

rt::Result<void> bringUpToDate(SchemaStore& store, UnmarkedStore unmarked)
{
    const auto parts = registeredParts();
    // Read in one transaction: a desk starting beside this one may mark the
    // store and apply migrations between two readings, and the mark read
    // before it with the tables read after looks like another program's.
    if (auto begun = store.beginReading(); !begun)
        return begun;
    auto found = examine(store, parts, unmarked);
    // The reading has to end on success too, because the writes below begin transactions of their
    // own.
    store.rollback();
    if (!found)
        return found.error();
    std::map<std::string, StoredTable> tables = std::move(found->tables);
    Applied applied = std::move(found->applied);

    bool wrote = false;
    if (found->marking.kind == StoreMarking::Kind::Unmarked) {
        auto marked = inTransaction(store, [&]() -> rt::Result<void> {
            if (auto made = store.execute(kCreateMigrationsTable); !made)
                return made;
            return store.mark(kSchemaFormat);
        });
        if (!marked)
            return rt::Error { DatabaseError::Migration,
                "No se pudo preparar " + store.where() + " para QURVO: " + marked.error().message };
        wrote = true;
    }
    for (const auto* part : parts) {
        // A component with no records gets an empty set here, so all its migrations run. Gaps are
        // filled too: with 1 and 3 recorded out of 1 to 4, versions 2 and 4 are applied.
        const auto& done = applied[part->component];
        for (const auto& migration : part->migrations) {
            if (done.contains(migration.version))
                continue;
            if (auto ok = apply(store, *part, migration); !ok)
                return ok;
            wrote = true;
        }
    }

    // Without a write the tables from the examination still hold; after one, they lack what the
    // migrations created.
    if (wrote) {
        auto now = store.tables();
        if (!now)
            return now.error();
        tables = std::move(*now);
    }
    for (const auto* part : parts) {
        // The migrations are already committed at this point, so a missing table or column is
        // reported but nothing is undone.
        if (auto missing = firstMissing(part->needs, tables); !missing.empty())
            return rt::Error { DatabaseError::Schema, store.where() + ": " + missing + "." };
    }
    return {};
}

}
