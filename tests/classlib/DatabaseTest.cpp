// The application's database as the class library opens it: what is ours,
// what is refused untouched, how the schema is brought up to date, and what
// happens when the file goes away under a running session.

#include "support/RawSqlite.h"
#include "support/ScopedEnvironment.h"
#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestStore.h"
#include "support/Waiting.h"

#include "classlib/Database.h"
#include "classlib/Schema.h"
#include "classlib/SqliteSchemaStore.h"
#include "classlib/StoreLocation.h"

#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include <sys/stat.h>

using testsupport::rawSql;
using testsupport::rawValue;
using testsupport::Store;

namespace {

// Runs each test on a database of its own, in the store its parameter names. The library's path
// and the trace capture live outside the fixture, so TearDown() has to put both back or they would
// reach into the next test.
class DatabaseTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        // An empty location means the test database could not be made. The fatal assertion stops
        // here, and GoogleTest then skips the test's body.
        ASSERT_FALSE(path.empty()) << db.error();
        database::setPath(path);
        // Lines kept from an earlier test go first, so that traced() sees this test's alone.
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    void TearDown() override
    {
        rt::trace::stopCapture();
        database::setPath({});
    }
    static bool traced(const std::string& part)
    {
        // A part of a line is enough, so callers need not know what else the trace writes on it.
        auto lines = rt::trace::captured();
        return std::any_of(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    bool onFile() const { return GetParam() == Store::Sqlite; }
    std::string migrations() const { return migrationsOf(db); }
    static std::string migrationsOf(const testsupport::TestDatabase& store)
    {
        // Both queries give one string sorted by component and version, such as "prueba 1, prueba
        // 2, raxo 1", which a test can compare whole. The SQLite form sorts in a subquery and
        // joins its rows; the Postgres form sorts inside the aggregate.
        return store.value(store.store() == Store::Sqlite
                ? "SELECT group_concat(component || ' ' || version, ', ') FROM"
                  " (SELECT * FROM qurvo_migrations ORDER BY component, version)"
                : "SELECT string_agg(component || ' ' || version, ', ' ORDER BY component, version) FROM "
                  "qurvo_migrations");
    }
    // Whether the database has a table of that name.
    static bool hasTable(const testsupport::TestDatabase& store, const std::string& name)
    {
        // Values come back as text, hence the comparison with "1". The filter on the type leaves
        // out a view of the same name.
        return store.value(store.store() == Store::Sqlite
                       ? "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + name + "'"
                       : "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"
                         " AND table_type = 'BASE TABLE' AND table_name = '"
                           + name + "'")
            == "1";
    }
    // How the messages name the database.
    std::string shown() const { return onFile() ? path : database::shownPath(); }
    // SQL of one store or the other, by the test's parameter.
    const char* either(const char* sqlite, const char* postgres) const { return onFile() ? sqlite : postgres; }

    // The order of these three matters: db puts its file into the folder, and path is read from
    // db. Destruction runs the other way, so db is gone before its folder.
    TempFolder folder;
    testsupport::TestDatabase db { GetParam(), folder, "qurvo.db" };
    const std::string path = db.location();
};

// What only a file can show: its header, its modes, its removal; and what
// only a server can.
using DatabaseFileTest = DatabaseTest;
using DatabaseServerTest = DatabaseTest;

TEST_P(DatabaseTest, ANewDatabaseIsMarkedAndGetsEveryMigration)
{
    auto opened = database::open();
    ASSERT_TRUE(testsupport::succeeded(opened));
    EXPECT_EQ(opened->where, shown());
    if (onFile()) {
        EXPECT_EQ(rawValue(path, "PRAGMA application_id"), std::to_string(database::kApplicationId));
        EXPECT_EQ(rawValue(path, "PRAGMA user_version"), std::to_string(database::kSchemaFormat));
        EXPECT_EQ(modeOf(path), 0600);
    } else {
        EXPECT_EQ(db.value("SELECT application || ' ' || format FROM qurvo_store"),
            "QURVO " + std::to_string(database::kSchemaFormat));
    }
    EXPECT_EQ(migrations(), "raxo 1, raxo 2");
    EXPECT_TRUE(hasTable(db, "VCO"));

    // A second open finds everything in place and writes nothing.
    if (onFile()) {
        const std::string before = readBytes(path);
        ASSERT_TRUE(testsupport::succeeded(database::open()));
        EXPECT_EQ(readBytes(path), before);
    } else {
        // The transactions that last wrote each row of the bookkeeping.
        const std::string writers = "SELECT (SELECT string_agg(xmin::text, ',') FROM qurvo_store) || '/'"
                                    " || (SELECT string_agg(xmin::text, ',' ORDER BY component, version)"
                                    " FROM qurvo_migrations)";
        const std::string before = db.value(writers);
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(testsupport::succeeded(database::open()));
        EXPECT_EQ(db.value(writers), before);
    }
}

// One state of a database that open() has to refuse: the SQL that brings it about in either store,
// and the error expected from it.
struct Refusal {
    const char* what;
    const char* sqlite;   // makes the file, through a connection of its own
    const char* postgres; // makes the database so; null where only a file can be so
    int code;
    const char* reason; // UTF-8, part of the message
};

// A macro rather than a constant, so that the literal joins the SQL literals around it. It ends
// with its own semicolon, which lets a further statement follow directly.
#define MIGRATIONS_TABLE                                                                                    \
    "CREATE TABLE qurvo_migrations (component TEXT NOT NULL, version INTEGER NOT NULL, name TEXT NOT NULL," \
    " PRIMARY KEY (component, version));"

const Refusal kRefusals[] = {
    { "another application's tables",
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes (text) VALUES ('no perder');",
        "CREATE TABLE notes (id SERIAL PRIMARY KEY, text TEXT); INSERT INTO notes (text) VALUES ('no perder');",
        DatabaseError::NotOurs, "tiene la tabla \"notes\"" },
    { "another application's view", "CREATE VIEW v AS SELECT 1;", "CREATE VIEW v AS SELECT 1;", DatabaseError::NotOurs,
        "tiene la vista \"v\"" },
    { "another application's mark", "PRAGMA application_id = 305419896;",
        "CREATE TABLE qurvo_store (application TEXT PRIMARY KEY, format INTEGER NOT NULL);"
        "INSERT INTO qurvo_store VALUES ('AGENDA', 1);",
        DatabaseError::NotOurs, "es una base de datos de otra aplicación" },
    { "a version of another application's", "PRAGMA user_version = 7;", nullptr, DatabaseError::NotOurs,
        "es una base de datos de otra aplicación" },
    { "our mark without a layout", "PRAGMA application_id = 1364350543;",
        "CREATE TABLE qurvo_store (application TEXT PRIMARY KEY, format INTEGER NOT NULL);"
        "INSERT INTO qurvo_store VALUES ('QURVO', 0);",
        DatabaseError::NotOurs, "lleva la marca de QURVO pero ningún formato (0)" },
    { "ours, of a newer layout", "PRAGMA application_id = 1364350543; PRAGMA user_version = 2;",
        "CREATE TABLE qurvo_store (application TEXT PRIMARY KEY, format INTEGER NOT NULL);"
        "INSERT INTO qurvo_store VALUES ('QURVO', 2);",
        DatabaseError::Newer, "formato 2; este programa conoce hasta el 1" },
    { "ours, with a newer data-file part",
        "PRAGMA application_id = 1364350543; PRAGMA user_version = 1;" MIGRATIONS_TABLE
        "INSERT INTO qurvo_migrations VALUES ('raxo', 1, 'a'), ('raxo', 9, 'de mañana');",
        "CREATE TABLE qurvo_store (application TEXT PRIMARY KEY, format INTEGER NOT NULL);"
        "INSERT INTO qurvo_store VALUES ('QURVO', 1);" MIGRATIONS_TABLE
        "INSERT INTO qurvo_migrations VALUES ('raxo', 1, 'a'), ('raxo', 9, 'de mañana');",
        DatabaseError::Newer, "raxo en la versión 9; este programa conoce hasta la 2" },
    { "ours, marked but without its migrations table", "PRAGMA application_id = 1364350543; PRAGMA user_version = 1;",
        "CREATE TABLE qurvo_store (application TEXT PRIMARY KEY, format INTEGER NOT NULL);"
        "INSERT INTO qurvo_store VALUES ('QURVO', 1);",
        DatabaseError::Schema, "falta la tabla qurvo_migrations" },
    { "unmarked, with a table of ours lacking a column", "CREATE TABLE \"VCO\" (id INTEGER PRIMARY KEY);",
        "CREATE TABLE \"VCO\" (id INTEGER PRIMARY KEY);", DatabaseError::Schema,
        "la tabla VCO no tiene la columna record" },
};

// What a database holds, to tell whether anything was written: a file's
// bytes, a server's relations and the rows of its bookkeeping.
std::string contentsOf(const testsupport::TestDatabase& store)
{
    // Comparing bytes suits a file, but a server has none to offer, so there the names and kinds
    // of the relations stand in for them.
    if (store.store() == Store::Sqlite)
        return readBytes(store.location());
    // The xmin is that of the catalogue's row for qurvo_store, so a table dropped and made again
    // under the same name shows too. In SQL, joining anything to NULL gives NULL, so without
    // coalesce a database lacking qurvo_store would lose its whole description.
    return store.value(
        "SELECT coalesce(string_agg(c.relname || ':' || c.relkind, ',' ORDER BY c.relname), '') || '/'"
        " || coalesce((SELECT string_agg(xmin::text, ',') FROM pg_class WHERE relname = 'qurvo_store'), '')"
        " FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace");
}

// Nothing is written to a database that is not ours, or not ours to change.
TEST_P(DatabaseTest, WhatIsNotOursIsRefusedBeforeAnythingIsWritten)
{
    for (const auto& refusal : kRefusals) {
        // A null text marks a state that a server cannot be in, such as a format number without an
        // application beside it, and its row is passed over there.
        const char* sql = onFile() ? refusal.sqlite : refusal.postgres;
        if (!sql)
            continue;
        SCOPED_TRACE(refusal.what);
        // Each refusal gets a folder and a database of its own, so nothing left by the row before
        // can cause the error.
        TempFolder place;
        testsupport::TestDatabase other(GetParam(), place, "otra.db");
        // sql() answers with the error's text, so an empty string means the state was set up.
        ASSERT_EQ(other.sql(sql), "");
        const std::string file = other.location();
        if (onFile())
            ::chmod(file.c_str(), 0600);
        // Taken after the setup and before open(), so any difference later is open()'s doing.
        const std::string before = contentsOf(other);
        database::setPath(file);

        auto opened = database::open();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, refusal.code);
        const std::string& message = opened.error().message;
        // The message has to say three things: which database, why it was refused, and that it was
        // left as it was.
        EXPECT_NE(message.find(onFile() ? file : database::shownPath()), std::string::npos) << message;
        EXPECT_NE(message.find(refusal.reason), std::string::npos) << message;
        EXPECT_NE(message.find("no se ha modificado"), std::string::npos) << message;
        EXPECT_EQ(contentsOf(other), before);
        // SQLite keeps a rollback journal under this name while it writes, so one left here would
        // betray a write that had begun.
        EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    }
}

TEST_P(DatabaseFileTest, AFileOfOursFromBeforeVersioningIsTakenWithItsData)
{
    ASSERT_EQ(rawSql(path,
                  "CREATE TABLE \"VCO\" (id INTEGER PRIMARY KEY, record BLOB);"
                  "INSERT INTO \"VCO\" (record) VALUES (x'0102');"
                  "CREATE TABLE \"EXLS\" (id INTEGER PRIMARY KEY, record BLOB);"),
        "");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    EXPECT_EQ(rawValue(path, "PRAGMA application_id"), std::to_string(database::kApplicationId));
    EXPECT_EQ(migrations(), "raxo 1, raxo 2");
    EXPECT_EQ(rawValue(path, "SELECT hex(record) FROM \"VCO\""), "0102");
    EXPECT_EQ(rawValue(path, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'DRS'"), "1");
}

TEST_P(DatabaseTest, ADatabaseOfOursThatLostAColumnIsNamedInTheError)
{
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    // The table is replaced behind the library's back while qurvo_migrations still lists raxo 1.
    // The migration is therefore not due again, and it falls to the check of the columns to
    // notice.
    ASSERT_EQ(db.sql("DROP TABLE \"VCO\"; CREATE TABLE \"VCO\" (id INTEGER PRIMARY KEY, otra TEXT);"), "");
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Schema);
    EXPECT_EQ(opened.error().message, shown() + ": la tabla VCO no tiene la columna record.");

    // The view offers both id and record, so a check of column names alone would let it through;
    // the error has to come from its kind.
    ASSERT_EQ(db.sql("DROP TABLE \"VCO\"; CREATE VIEW \"VCO\" AS SELECT 1 AS id, 2 AS record;"), "");
    opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, shown() + ": VCO es una vista, no una tabla.");
}

// A part of the schema of a module the test stands for.
database::SchemaPart trialPart(std::vector<database::Migration> migrations)
{
    // The component's name is fixed, so parts built by different calls are successive versions of
    // one module, not separate modules.
    database::SchemaPart part;
    part.component = "prueba";
    part.migrations = std::move(migrations);
    return part;
}

// {binary} is no SQL of either store: it stands for the store's own type for bytes, so that one
// migration serves both. The tests below write x'FF' to SQLite and '\xFF' to Postgres.
const database::Migration kFirst { 1, "la tabla", { "CREATE TABLE prueba (id INTEGER PRIMARY KEY, dato {binary})" } };
const database::Migration kSecond { 2, "una columna", { "ALTER TABLE prueba ADD COLUMN nota TEXT" } };

TEST_P(DatabaseTest, AnUpgradeAppliesOnlyTheMigrationsThatAreMissing)
{
    {
        database::SchemaRegistration first(trialPart({ kFirst }));
        ASSERT_TRUE(testsupport::succeeded(database::open()));
        EXPECT_EQ(migrations(), "prueba 1, raxo 1, raxo 2");
        ASSERT_EQ(db.sql(either("INSERT INTO prueba (id, dato) VALUES (1, x'FF')",
                      "INSERT INTO prueba (id, dato) VALUES (1, '\\xFF')")),
            "");
    }
    {
        auto part = trialPart({ kFirst, kSecond });
        part.needs = { { "prueba", { "id", "dato", "nota" } } };
        database::SchemaRegistration upgraded(part);
        ASSERT_TRUE(testsupport::succeeded(database::open()));
        EXPECT_EQ(migrations(), "prueba 1, prueba 2, raxo 1, raxo 2");
        EXPECT_EQ(db.value(either("SELECT hex(dato) || coalesce(nota, '-') FROM prueba",
                      "SELECT upper(encode(dato, 'hex')) || coalesce(nota, '-') FROM prueba")),
            "FF-");
        EXPECT_EQ(
            db.value("SELECT name FROM qurvo_migrations WHERE component = 'prueba' AND version = 2"), "una columna");
    }
    // The program that knows only the first migration no longer takes the database.
    database::SchemaRegistration older(trialPart({ kFirst }));
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Newer);
    EXPECT_NE(opened.error().message.find("prueba en la versión 2"), std::string::npos) << opened.error().message;
}

TEST_P(DatabaseTest, AMigrationThatFailsIsUndoneWhole)
{
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    {
        database::SchemaRegistration broken(trialPart({ kFirst,
            { 2, "dos pasos", { "CREATE TABLE mitad (id INTEGER)", "ALTER TABLE falta ADD COLUMN x TEXT" } } }));
        auto opened = database::open();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, DatabaseError::Migration);
        const std::string& message = opened.error().message;
        EXPECT_NE(message.find("No se pudo aplicar la migración prueba 2 (dos pasos) a " + shown()), std::string::npos)
            << message;
        EXPECT_NE(message.find(either("no such table: falta", "relation \"falta\" does not exist")), std::string::npos)
            << message;
        // The first migration, in a transaction of its own, stays.
        EXPECT_EQ(migrations(), "prueba 1, raxo 1, raxo 2");
        EXPECT_FALSE(hasTable(db, "mitad"));
        EXPECT_TRUE(hasTable(db, "prueba"));
    }
    ASSERT_TRUE(testsupport::succeeded(database::open()));
}

TEST_P(DatabaseTest, NeedsOfAPartAreCheckedOnEveryOpen)
{
    auto part = trialPart({ kFirst });
    // The one migration creates id and dato, so no migration can ever supply nota. The open
    // applies what it has and must still fail on the need.
    part.needs = { { "prueba", { "id", "dato", "nota" } } };
    database::SchemaRegistration wrong(part);
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Schema);
    EXPECT_EQ(opened.error().message, shown() + ": la tabla prueba no tiene la columna nota.");
}

// Desks that start together on a new database: each migration is applied
// once, by one of them, and every desk opens it.
TEST_P(DatabaseTest, DesksStartingTogetherApplyEachMigrationOnce)
{
    database::SchemaRegistration trial(trialPart({ kFirst, kSecond }));
    constexpr int kDesks = 6;
    std::vector<std::string> failures(kDesks);
    rttest::atOnce(kDesks, [&](int d) {
        auto opened = database::open();
        if (!opened)
            failures[d] = opened.error().message;
    });
    for (int d = 0; d < kDesks; ++d)
        EXPECT_EQ(failures[d], "") << "desk " << d;
    EXPECT_EQ(migrations(), "prueba 1, prueba 2, raxo 1, raxo 2");
    EXPECT_EQ(db.value("SELECT count(*) FROM qurvo_migrations"), "4");
}

// Once the session has used its database, a missing file is an error: an
// empty new one would answer every question with "nothing there".
TEST_P(DatabaseFileTest, TheSessionsDatabaseIsNeverMadeAgain)
{
    // This open ties the session to the file. Without it, a missing file would simply be a new
    // database to create.
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    std::filesystem::remove(path);
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Vanished);
    EXPECT_EQ(opened.error().message,
        "La base de datos " + path + " ha desaparecido mientras el programa la usaba; no se crea otra en su lugar.");
    // The refused open must not have left a file behind, as merely opening a missing path with
    // SQLite can.
    EXPECT_FALSE(std::filesystem::exists(path));

    // Nor is an empty file in its place taken for it.
    writeBytes(path, "");
    // An empty file is otherwise welcome as a new database, as the test of file modes below relies
    // on; it is refused here because the session has already used another in its place.
    opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Vanished);
    EXPECT_NE(opened.error().message.find("ha sido sustituida"), std::string::npos) << opened.error().message;
    // Still empty: the file was refused before a header or a table went into it.
    EXPECT_EQ(readBytes(path), "");
}

// The server's form of the same: the session's database emptied under it
// (its schema dropped and made again) is not filled again.
TEST_P(DatabaseServerTest, TheSessionsDatabaseEmptiedIsNotFilledAgain)
{
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    // The server and the database stay reachable; just the contents go. What remains looks exactly
    // like a new database, so only what the session remembers can tell them apart.
    ASSERT_EQ(db.sql("DROP SCHEMA public CASCADE; CREATE SCHEMA public;"), "");
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Vanished);
    EXPECT_EQ(opened.error().message,
        "La base de datos " + shown()
            + " ha sido sustituida, mientras el programa la usaba, por una que no es de QURVO; no se ha modificado.");
    // No relation at all, so not even the bookkeeping tables were made again.
    EXPECT_EQ(db.value("SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace"), "0");
}

TEST_P(DatabaseFileTest, AFileReadableByOthersIsMadeTheOwnersWithAWarning)
{
    // The modes cover reading by everyone, writing by everyone, and reading by the group alone,
    // which counts as loose too.
    for (mode_t loose : { 0644, 0666, 0640 }) {
        TempFolder place;
        const std::string file = place / "qurvo.db";
        writeBytes(file, "");
        // The mode is set explicitly, since the one a new file gets depends on the process's
        // umask.
        ASSERT_EQ(::chmod(file.c_str(), loose), 0);
        database::setPath(file);
        ASSERT_TRUE(testsupport::succeeded(database::open()));
        EXPECT_EQ(modeOf(file), 0600) << std::oct << loose;
        char mode[8];
        // Four octal digits with a leading zero, as the warning writes them: 0640 gives "0640".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(loose));
        // The capture runs on through all three rounds, but the file's path in the line ties the
        // warning to this one.
        EXPECT_TRUE(traced("WARNING la base de datos " + file + " era legible por otros usuarios (modo " + mode
            + "); ahora solo la lee su dueño (0600)."));
    }
}

// What another program leaves beside a database when it is killed: its
// last writes in a -wal that no one checkpointed, or the journal of a
// transaction it never ended, gone hot with pages of it already in the file.
enum class LeftBeside { Wal, HotJournal };

// Makes `file` as `sql` leaves it (run on a new file, or on a copy of
// `startFrom`), with `left` beside it. Built in a folder of its own and
// copied while its connection is still in the middle, which is what a kill
// at that moment leaves.
void makeWithLeftover(
    const std::string& file, const std::string& sql, LeftBeside left, const std::string& startFrom = {})
{
    TempFolder work;
    const std::string source = work / "source.db";
    if (!startFrom.empty())
        std::filesystem::copy_file(startFrom, source);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
    auto run = [&](const std::string& statements) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << statements;
        sqlite3_free(message);
    };
    const std::string suffix = left == LeftBeside::Wal ? "-wal" : "-journal";
    if (left == LeftBeside::Wal) {
        run("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;" + sql);
    } else {
        // A cache too small for the transaction: its pages go into the file
        // before it ends, their old bytes into the journal.
        run(sql
            + "; PRAGMA cache_size = 2; BEGIN; CREATE TABLE spill (x);"
              " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
              " INSERT INTO spill SELECT randomblob(400) FROM n;");
    }
    ASSERT_TRUE(std::filesystem::exists(source + suffix));
    std::filesystem::copy_file(source, file);
    std::filesystem::copy_file(source + suffix, file + suffix);
    if (left == LeftBeside::HotJournal)
        run("ROLLBACK");
    sqlite3_close(db);
}

// Every file of a folder, by name, with its length and a digest of its
// bytes (which a failure can print).
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = readBytes(entry.path().string());
        files[entry.path().filename().string()] = std::to_string(bytes.size()) + " bytes, digest "
            + std::to_string(std::hash<std::string> {}(bytes));
    }
    return files;
}

// Opening a file for writing would apply what lies beside it (a read-write
// connection rolls a hot journal back at its first reading, and checkpoints
// a -wal into the file as it closes) before anyone knew whether the file is
// ours: the first look is read-only, or on a private copy, and a file that
// is refused keeps every byte of itself, its -wal and its journal.
TEST_P(DatabaseFileTest, WhatIsLeftBesideAFileNotOursIsNeverAppliedToIt)
{
    struct Case {
        const char* what;
        const char* sql;
        int code;
        const char* reason;
    };
    const Case cases[] = {
        { "another application's",
            "PRAGMA application_id = 305419896; CREATE TABLE notes (text TEXT);"
            " INSERT INTO notes VALUES ('no perder');",
            DatabaseError::NotOurs, "es una base de datos de otra aplicación" },
        { "ours, of a newer layout",
            "PRAGMA application_id = 1364350543; PRAGMA user_version = 2;"
            " CREATE TABLE futuro (x);",
            DatabaseError::Newer, "formato 2; este programa conoce hasta el 1" },
    };
    TempFolder scratch;
    ScopedEnvironment tmp { { "TMPDIR", scratch.path().c_str() } };
    for (const LeftBeside left : { LeftBeside::Wal, LeftBeside::HotJournal }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (left == LeftBeside::Wal ? ", with a -wal" : ", with a hot journal"));
            TempFolder place;
            const std::string file = place / "otra.db";
            makeWithLeftover(file, c.sql, left);
            const auto before = filesIn(place.path());
            database::setPath(file);

            auto opened = database::open();
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().code, c.code);
            const std::string& message = opened.error().message;
            EXPECT_NE(message.find(file), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find("no se ha modificado"), std::string::npos) << message;
            EXPECT_EQ(filesIn(place.path()), before) << "every file beside it, byte for byte, and no other";
            for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
                EXPECT_FALSE(entry.path().filename().string().starts_with("qurvo-look-")) << "the private copy stays";
        }
    }
}

// A file of ours that a killed writer left so is opened as before: the look
// does not refuse it, and opening applies what was left (a hot journal
// rolled back, a -wal's writes kept).
TEST_P(DatabaseFileTest, WhatIsLeftBesideAFileOfOursIsAppliedAsBefore)
{
    TempFolder work;
    const std::string ours = work / "ours.db";
    database::setPath(ours);
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    for (const LeftBeside left : { LeftBeside::Wal, LeftBeside::HotJournal }) {
        SCOPED_TRACE(left == LeftBeside::Wal ? "a -wal" : "a hot journal");
        TempFolder place;
        const std::string file = place / "qurvo.db";
        // One more write of a data file, left beside it.
        makeWithLeftover(
            file, left == LeftBeside::Wal ? "INSERT INTO \"VCO\" (record) VALUES (x'01');" : "SELECT 1", left, ours);
        database::setPath(file);
        auto opened = database::open();
        ASSERT_TRUE(testsupport::succeeded(opened));
        opened->connection.reset();
        EXPECT_EQ(rawValue(file, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(rawValue(file, "SELECT count(*) FROM \"VCO\""), left == LeftBeside::Wal ? "1" : "0");
        EXPECT_EQ(rawValue(file, "SELECT count(*) FROM sqlite_master WHERE name = 'spill'"), "0")
            << "the transaction left half done is rolled back";
    }
}

// The three suites are one class under different names. GoogleTest instantiates by suite name,
// which is how the file's and the server's tests each run on their one store while the common ones
// run on both.
INSTANTIATE_TEST_SUITE_P(Stores, DatabaseTest, testsupport::kBothStores, testsupport::storeName);
INSTANTIATE_TEST_SUITE_P(Stores, DatabaseFileTest, ::testing::Values(Store::Sqlite), testsupport::storeName);
INSTANTIATE_TEST_SUITE_P(Stores, DatabaseServerTest, ::testing::Values(Store::Postgres), testsupport::storeName);

}
