// The application's database as the class library opens it: what is ours,
// what is refused untouched, how the schema is brought up to date, and what
// happens when the file goes away under a running session.

#include "support/RawSqlite.h"
#include "support/Succeeded.h"
#include "support/TempFolder.h"

#include "classlib/Database.h"
#include "classlib/Schema.h"
#include "classlib/SqliteSchemaStore.h"

#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

using testsupport::rawSql;
using testsupport::rawValue;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database::setPath(path);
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
        auto lines = rt::trace::captured();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::string migrations() const
    {
        return rawValue(path, "SELECT group_concat(component || ' ' || version, ', ') FROM"
                              " (SELECT * FROM qurvo_migrations ORDER BY component, version)");
    }

    TempFolder folder;
    const std::string path = folder / "qurvo.db";
};

TEST_F(DatabaseTest, ANewFileIsMarkedAndGetsEveryMigration)
{
    auto opened = database::open();
    ASSERT_TRUE(testsupport::succeeded(opened));
    EXPECT_EQ(opened->where, path);
    EXPECT_EQ(rawValue(path, "PRAGMA application_id"), std::to_string(database::kApplicationId));
    EXPECT_EQ(rawValue(path, "PRAGMA user_version"), std::to_string(database::kSchemaFormat));
    EXPECT_EQ(migrations(), "raxo 1");
    EXPECT_EQ(rawValue(path, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'VCO'"), "1");
    EXPECT_EQ(modeOf(path), 0600);

    // A second open finds everything in place and writes nothing.
    const std::string before = readBytes(path);
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    EXPECT_EQ(readBytes(path), before);
}

struct Refusal {
    const char* what;
    const char* sql; // makes the file, through a connection of its own
    int code;
    const char* reason; // UTF-8, part of the message
};

const Refusal kRefusals[] = {
    { "another application's tables",
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes (text) VALUES ('no perder');",
        DatabaseError::NotOurs, "tiene la tabla \"notes\"" },
    { "another application's view", "CREATE VIEW v AS SELECT 1;", DatabaseError::NotOurs, "tiene la vista \"v\"" },
    { "another application's mark", "PRAGMA application_id = 305419896;", DatabaseError::NotOurs,
        "es una base de datos de otra aplicación" },
    { "a version of another application's", "PRAGMA user_version = 7;", DatabaseError::NotOurs,
        "es una base de datos de otra aplicación" },
    { "ours, of a newer layout", "PRAGMA application_id = 1364350543; PRAGMA user_version = 2;", DatabaseError::Newer,
        "formato 2; este programa conoce hasta el 1" },
    { "ours, with a newer data-file part",
        "PRAGMA application_id = 1364350543; PRAGMA user_version = 1;"
        "CREATE TABLE qurvo_migrations (component TEXT NOT NULL, version INTEGER NOT NULL, name TEXT NOT NULL,"
        " PRIMARY KEY (component, version));"
        "INSERT INTO qurvo_migrations VALUES ('raxo', 1, 'a'), ('raxo', 9, 'de mañana');",
        DatabaseError::Newer, "raxo en la versión 9; este programa conoce hasta la 1" },
    { "ours, marked but without its migrations table", "PRAGMA application_id = 1364350543; PRAGMA user_version = 1;",
        DatabaseError::Schema, "falta la tabla qurvo_migrations" },
    { "unmarked, with a table of ours lacking a column", "CREATE TABLE \"VCO\" (id INTEGER PRIMARY KEY);",
        DatabaseError::Schema, "la tabla VCO no tiene la columna record" },
};

// Nothing is written to a file that is not ours, or not ours to change.
TEST_F(DatabaseTest, WhatIsNotOursIsRefusedBeforeAnythingIsWritten)
{
    for (const auto& refusal : kRefusals) {
        SCOPED_TRACE(refusal.what);
        TempFolder place;
        const std::string file = place / "otra.db";
        ASSERT_EQ(rawSql(file, refusal.sql), "");
        ::chmod(file.c_str(), 0600);
        const std::string before = readBytes(file);
        database::setPath(file);

        auto opened = database::open();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, refusal.code);
        const std::string& message = opened.error().message;
        EXPECT_NE(message.find(file), std::string::npos) << message;
        EXPECT_NE(message.find(refusal.reason), std::string::npos) << message;
        EXPECT_NE(message.find("no se ha modificado"), std::string::npos) << message;
        EXPECT_EQ(readBytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    }
}

TEST_F(DatabaseTest, AFileOfOursFromBeforeVersioningIsTakenWithItsData)
{
    ASSERT_EQ(rawSql(path,
                  "CREATE TABLE \"VCO\" (id INTEGER PRIMARY KEY, record BLOB);"
                  "INSERT INTO \"VCO\" (record) VALUES (x'0102');"
                  "CREATE TABLE \"EXLS\" (id INTEGER PRIMARY KEY, record BLOB);"),
        "");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    EXPECT_EQ(rawValue(path, "PRAGMA application_id"), std::to_string(database::kApplicationId));
    EXPECT_EQ(migrations(), "raxo 1");
    EXPECT_EQ(rawValue(path, "SELECT hex(record) FROM \"VCO\""), "0102");
    EXPECT_EQ(rawValue(path, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'DRS'"), "1");
}

TEST_F(DatabaseTest, AFileOfOursThatLostAColumnIsNamedInTheError)
{
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    ASSERT_EQ(rawSql(path, "DROP TABLE \"VCO\"; CREATE TABLE \"VCO\" (id INTEGER PRIMARY KEY, otra TEXT);"), "");
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Schema);
    EXPECT_EQ(opened.error().message, path + ": la tabla VCO no tiene la columna record.");

    ASSERT_EQ(rawSql(path, "DROP TABLE \"VCO\"; CREATE VIEW \"VCO\" AS SELECT 1 AS id, 2 AS record;"), "");
    opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, path + ": VCO es una vista, no una tabla.");
}

// A part of the schema of a module the test stands for.
database::SchemaPart trialPart(std::vector<database::Migration> migrations)
{
    database::SchemaPart part;
    part.component = "prueba";
    part.migrations = std::move(migrations);
    return part;
}

const database::Migration kFirst { 1, "la tabla", { "CREATE TABLE prueba (id INTEGER PRIMARY KEY, dato {binary})" } };
const database::Migration kSecond { 2, "una columna", { "ALTER TABLE prueba ADD COLUMN nota TEXT" } };

TEST_F(DatabaseTest, AnUpgradeAppliesOnlyTheMigrationsThatAreMissing)
{
    {
        database::SchemaRegistration first(trialPart({ kFirst }));
        ASSERT_TRUE(testsupport::succeeded(database::open()));
        EXPECT_EQ(migrations(), "prueba 1, raxo 1");
        ASSERT_EQ(rawSql(path, "INSERT INTO prueba (dato) VALUES (x'FF')"), "");
    }
    {
        auto part = trialPart({ kFirst, kSecond });
        part.needs = { { "prueba", { "id", "dato", "nota" } } };
        database::SchemaRegistration upgraded(part);
        ASSERT_TRUE(testsupport::succeeded(database::open()));
        EXPECT_EQ(migrations(), "prueba 1, prueba 2, raxo 1");
        EXPECT_EQ(rawValue(path, "SELECT hex(dato) || coalesce(nota, '-') FROM prueba"), "FF-");
        EXPECT_EQ(rawValue(path, "SELECT name FROM qurvo_migrations WHERE component = 'prueba' AND version = 2"),
            "una columna");
    }
    // The program that knows only the first migration no longer takes the file.
    database::SchemaRegistration older(trialPart({ kFirst }));
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Newer);
    EXPECT_NE(opened.error().message.find("prueba en la versión 2"), std::string::npos) << opened.error().message;
}

TEST_F(DatabaseTest, AMigrationThatFailsIsUndoneWhole)
{
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    {
        database::SchemaRegistration broken(trialPart({ kFirst,
            { 2, "dos pasos", { "CREATE TABLE mitad (id INTEGER)", "ALTER TABLE falta ADD COLUMN x TEXT" } } }));
        auto opened = database::open();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, DatabaseError::Migration);
        const std::string& message = opened.error().message;
        EXPECT_NE(message.find("No se pudo aplicar la migración prueba 2 (dos pasos) a " + path), std::string::npos)
            << message;
        EXPECT_NE(message.find("no such table: falta"), std::string::npos) << message;
        // The first migration, in a transaction of its own, stays.
        EXPECT_EQ(migrations(), "prueba 1, raxo 1");
        EXPECT_EQ(rawValue(path, "SELECT count(*) FROM sqlite_master WHERE name = 'mitad'"), "0");
    }
    ASSERT_TRUE(testsupport::succeeded(database::open()));
}

TEST_F(DatabaseTest, NeedsOfAPartAreCheckedOnEveryOpen)
{
    auto part = trialPart({ kFirst });
    part.needs = { { "prueba", { "id", "dato", "nota" } } };
    database::SchemaRegistration wrong(part);
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Schema);
    EXPECT_EQ(opened.error().message, path + ": la tabla prueba no tiene la columna nota.");
}

// Once the session has used its database, a missing file is an error: an
// empty new one would answer every question with "nothing there".
TEST_F(DatabaseTest, TheSessionsDatabaseIsNeverMadeAgain)
{
    ASSERT_TRUE(testsupport::succeeded(database::open()));
    std::filesystem::remove(path);
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Vanished);
    EXPECT_EQ(opened.error().message,
        "La base de datos " + path + " ha desaparecido mientras el programa la usaba; no se crea otra en su lugar.");
    EXPECT_FALSE(std::filesystem::exists(path));

    // Nor is an empty file in its place taken for it.
    writeBytes(path, "");
    opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Vanished);
    EXPECT_NE(opened.error().message.find("ha sido sustituida"), std::string::npos) << opened.error().message;
    EXPECT_EQ(readBytes(path), "");
}

TEST_F(DatabaseTest, AFileReadableByOthersIsMadeTheOwnersWithAWarning)
{
    for (mode_t loose : { 0644, 0666, 0640 }) {
        TempFolder place;
        const std::string file = place / "qurvo.db";
        writeBytes(file, "");
        ASSERT_EQ(::chmod(file.c_str(), loose), 0);
        database::setPath(file);
        ASSERT_TRUE(testsupport::succeeded(database::open()));
        EXPECT_EQ(modeOf(file), 0600) << std::oct << loose;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(loose));
        EXPECT_TRUE(traced("WARNING la base de datos " + file + " era legible por otros usuarios (modo " + mode
            + "); ahora solo la lee su dueño (0600)."));
    }
}

}
