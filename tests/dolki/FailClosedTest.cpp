// What DOLKI answers when its tables cannot answer: the least for the user,
// with the failure reported. A row that is not there stays "not configured".

#include "DolkiFixture.h"

#include "support/RawSqlite.h"

#include "dolki/Dolki.h"
#include "dolki/Login.h"

#include "classlib/Database.h"
#include "classlib/DatabaseError.h"
#include "classlib/ErrorClass.h"
#include "runtime/Cp1252.h"

#include <filesystem>

using testsupport::rawSql;

namespace {

const char* const kControls[] = { "?Button1", "?loc:find", "?Button7", "?Button4", "?Button8" };

class FailClosedTest : public DolkiFixture {
protected:
    void SetUp() override
    {
        DolkiFixture::SetUp();
        errors.setSilent(true);
        RaxoInit(&errors, nullptr);
        database = db.location();
    }
    void TearDown() override
    {
        RaxoKill();
        DolkiFixture::TearDown();
    }
    std::string reported() const { return rt::toUtf8(errors.lastMessage()); }

    // A second database of the test's store, made ours by the module, then
    // changed by `sql` as another program would, while the module holds no
    // connection to it; the module's next request opens it anew.
    std::unique_ptr<testsupport::TestDatabase> changedWhileClosed(const TempFolder& place, const std::string& sql)
    {
        auto other = std::make_unique<testsupport::TestDatabase>(GetParam(), place, "qurvo.db");
        raxo::setDatabasePath(other->location());
        EXPECT_TRUE(testsupport::succeeded(dolki::findUser("admin")));
        raxo::setDatabasePath(db.location());
        EXPECT_TRUE(testsupport::succeeded(dolki::findUser("admin")));
        EXPECT_EQ(other->sql(sql), "");
        return other;
    }
    // A database of ours with `breakage` done to it, which the module has not
    // opened since: on SQLite a copy of the test's file, broken first; on the
    // server a second database (kept in `other`). Its location.
    std::string brokenBeforeOpening(
        const TempFolder& place, const char* breakage, std::unique_ptr<testsupport::TestDatabase>& other)
    {
        if (!onFile()) {
            other = changedWhileClosed(place, breakage);
            return other->location();
        }
        const std::string copy = place / "qurvo.db";
        if (rawSql(database, breakage) != "")
            return {};
        std::filesystem::copy_file(database, copy);
        return copy;
    }

    ErrorClass errors;
    std::string database;
};

// What only a database file can show: the file removed under the program.
using FailClosedFileTest = FailClosedTest;

// What a configured user sees when nothing is broken, and that a row that
// is simply not there is no failure.
TEST_P(FailClosedTest, AMissingRowIsNotConfiguredAndNoFailure)
{
    EXPECT_EQ(LEERSPR("SISDOC", "WIFTA:BRWPRO"), " ");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "CON"), "  ");
    EXPECT_EQ(O_VERIFI("nadie", "SISDOC", "Qurvo:TreeApp"), 0);
    EXPECT_EQ(errors.reportedCount(), 0);
}

struct Breakage {
    const char* what;
    const char* sqlite; // run on the database the module already has open
    const char* postgres;
    uint8_t verifi; // O_VERIFI of admin for a procedure of the menu
    const char* flag;
    const char* answer; // LEERSCC of each control
    int reports;        // failures reported for these seven questions
};

// PostgreSQL takes no view over a table that is not there, as SQLite does;
// a view over a function that fails as such a table would is the same.
#define GONE                                                                     \
    "CREATE OR REPLACE FUNCTION gone() RETURNS SETOF record LANGUAGE plpgsql AS" \
    " $$ BEGIN RAISE EXCEPTION 'relation \"gone\" does not exist'; END $$;"

const Breakage kBreakages[] = {
    { "flags a view that cannot be read",
        "DROP TABLE dolki_procedure_flags; CREATE VIEW dolki_procedure_flags AS SELECT app, proc, flag FROM gone;",
        GONE "DROP TABLE dolki_procedure_flags; CREATE VIEW dolki_procedure_flags AS SELECT app, proc, flag FROM"
             " gone() AS g (app TEXT, proc TEXT, flag TEXT)",
        1, "1", "  ", 1 },
    { "flags gone", "DROP TABLE dolki_procedure_flags;", "DROP TABLE dolki_procedure_flags;", 1, "1", "  ", 1 },
    { "answers a view that cannot be read",
        "DROP TABLE dolki_control_answers;"
        "CREATE VIEW dolki_control_answers AS SELECT app, proc, control, grp, answer FROM gone;",
        GONE "DROP TABLE dolki_control_answers; CREATE VIEW dolki_control_answers AS SELECT app, proc, control, grp,"
             " answer FROM gone() AS g (app TEXT, proc TEXT, control TEXT, grp TEXT, answer TEXT)",
        1, "1", "1 ", 5 },
    { "answers without their answer column",
        "DROP TABLE dolki_control_answers;"
        "CREATE TABLE dolki_control_answers (app TEXT, proc TEXT, control TEXT, grp TEXT);",
        "DROP TABLE dolki_control_answers;"
        "CREATE TABLE dolki_control_answers (app TEXT, proc TEXT, control TEXT, grp TEXT);",
        1, "1", "1 ", 5 },
    { "rights gone", "DROP TABLE dolki_procedure_rights;", "DROP TABLE dolki_procedure_rights;", 0, "1", "  ", 1 },
    { "users a view that cannot be read", "DROP TABLE dolki_users; CREATE VIEW dolki_users AS SELECT name FROM gone;",
        GONE "DROP TABLE dolki_users; CREATE VIEW dolki_users AS SELECT name FROM gone() AS g (name TEXT)", 0, "1",
        "  ", 1 },
};

// A table broken while the module has the database open: each question
// that reads it fails closed and reports it; the others answer as before.
TEST_P(FailClosedTest, ABrokenTableGivesTheLeastAndIsReported)
{
    for (const auto& broken : kBreakages) {
        SCOPED_TRACE(broken.what);
        TempFolder place;
        testsupport::TestDatabase brokenDb(GetParam(), place, "qurvo.db");
        raxo::setDatabasePath(brokenDb.location());
        ASSERT_TRUE(testsupport::succeeded(dolki::ensureDemoData()));
        ASSERT_EQ(brokenDb.sql(either(broken.sqlite, broken.postgres)), "");
        rt::trace::clearCaptured();
        const int before = errors.reportedCount();

        EXPECT_EQ(O_VERIFI("admin", "SISDOC", "WIFTA:BRWPRO"), broken.verifi);
        EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), broken.flag);
        for (const char* control : kControls)
            EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", control, "ADM"), broken.answer) << control;

        EXPECT_EQ(errors.reportedCount() - before, broken.reports);
        EXPECT_TRUE(traced("ERROR code=" + std::to_string(DatabaseError::Query)));
    }
}

// The store keeps each question's statement for the next call. A table
// broken after a question was asked fails that question closed all the
// same, and between two questions no read is left open on the file: another
// program may write to it at once.
TEST_P(FailClosedFileTest, AKeptQuestionFailsClosedOnceItsTableBreaksAndHoldsNoReadBetweenCalls)
{
    ASSERT_EQ(O_VERIFI("admin", "SISDOC", "WIFTA:BRWPRO"), 1);
    ASSERT_EQ(O_VERIFI("admin", "SISDOC", "BENI:BRWDCM"), 1);
    EXPECT_EQ(rawSql(database, "BEGIN EXCLUSIVE; COMMIT;"), "") << "the module holds no lock between its calls";
    const int before = errors.reportedCount();
    ASSERT_EQ(rawSql(database, "DROP TABLE dolki_procedure_rights;"), "");
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "WIFTA:BRWPRO"), 0);
    EXPECT_EQ(errors.reportedCount() - before, 1);
    EXPECT_EQ(errors.lastCode(), DatabaseError::Query);
    ASSERT_EQ(rawSql(database,
                  "CREATE TABLE dolki_procedure_rights (user_name TEXT NOT NULL, app TEXT NOT NULL, proc TEXT NOT NULL,"
                  " allowed INTEGER NOT NULL, PRIMARY KEY (user_name, app, proc));"),
        "");
    // The user's own entries are gone: the group's right answers again.
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "WIFTA:BRWPRO"), 1) << "the group's right";
    EXPECT_EQ(O_VERIFI("invitado", "SISDOC", "Qurvo:TreeApp"), 0) << "no right of the group";
    EXPECT_EQ(errors.reportedCount() - before, 1) << "answers, no failure";
}

TEST_P(FailClosedTest, TheReportSaysWhatFailedAndWhatWasAnswered)
{
    ASSERT_EQ(
        db.sql(either("DROP TABLE dolki_procedure_flags;"
                      "CREATE VIEW dolki_procedure_flags AS SELECT app, proc, flag FROM gone;"
                      "DROP TABLE dolki_control_answers;"
                      "CREATE VIEW dolki_control_answers AS SELECT app, proc, control, grp, answer FROM gone;",
            GONE "DROP TABLE dolki_procedure_flags; CREATE VIEW dolki_procedure_flags AS SELECT app, proc, flag"
                 " FROM gone() AS g (app TEXT, proc TEXT, flag TEXT);"
                 "DROP TABLE dolki_control_answers; CREATE VIEW dolki_control_answers AS SELECT app, proc,"
                 " control, grp, answer FROM gone() AS g (app TEXT, proc TEXT, control TEXT, grp TEXT, answer TEXT)")),
        "");
    const std::string why = either("no such table: main.gone", "relation \"gone\" does not exist");
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
    EXPECT_EQ(errors.lastCode(), DatabaseError::Query);
    EXPECT_EQ(reported(),
        "No se pudo leer la seguridad del procedimiento Qurvo:TreeApp: Error de la base de datos: " + why
            + ". Se comprueba cada permiso.");
    EXPECT_TRUE(traced("CALL DOLKI:LEERSPR app=\"SISDOC\" proc=\"Qurvo:TreeApp\" -> \"1\""));

    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button8", "CON "), "1 ");
    EXPECT_EQ(reported(),
        "No se pudo leer la seguridad del control ?Button8 de Qurvo:TreeApp para el grupo CON: Error de la base de "
        "datos: "
            + why + ". El control queda oculto.");
    EXPECT_TRUE(traced("ERROR code=12 proc=\"\" text=\"No se pudo leer la seguridad del control ?Button8"));
}

// Broken before the module opened it: the database itself is refused, and
// every question fails closed.
TEST_P(FailClosedTest, ADatabaseThatCannotServeGivesTheLeast)
{
    TempFolder place;
    const char* breakage = either("DROP TABLE dolki_control_answers;"
                                  "CREATE VIEW dolki_control_answers AS SELECT 1 AS app FROM gone;",
        "DROP TABLE dolki_control_answers; CREATE VIEW dolki_control_answers AS SELECT 1 AS app");
    std::unique_ptr<testsupport::TestDatabase> other;
    const std::string copy = brokenBeforeOpening(place, breakage, other);
    ASSERT_FALSE(copy.empty());
    raxo::setDatabasePath(copy);

    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 0);
    EXPECT_EQ(LEERSPR("SISDOC", "WIFTA:BRWPRO"), "1");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM"), "1 ");
    EXPECT_EQ(errors.reportedCount(), 3);
    EXPECT_EQ(errors.lastCode(), DatabaseError::Schema);
    EXPECT_NE(reported().find(database::shownPath() + ": dolki_control_answers es una vista, no una tabla."),
        std::string::npos)
        << reported();
}

// Without a handler the trace still has every failure.
TEST_P(FailClosedTest, WithoutAHandlerTheTraceHasTheFailure)
{
    RaxoKill();
    ASSERT_EQ(db.sql("DROP TABLE dolki_procedure_flags;"), "");
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
    EXPECT_EQ(errors.reportedCount(), 0);
    EXPECT_TRUE(traced("ERROR code=12 text=\"No se pudo leer la seguridad del procedimiento Qurvo:TreeApp"));
    EXPECT_TRUE(traced("handler=null"));
}

// The database vanished while the program ran: nothing answers from an
// empty new one, and the next start finds no file made by this one.
TEST_P(FailClosedFileTest, AVanishedDatabaseIsRefusedAndNeverMadeAgain)
{
    const std::string passwordsBefore = readBytes(passwordsFile);
    std::filesystem::remove(database);

    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 0);
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button1", "ADM"), "1 ");
    EXPECT_EQ(errors.lastCode(), DatabaseError::Vanished);
    EXPECT_NE(reported().find("ha desaparecido mientras el programa la usaba"), std::string::npos) << reported();

    auto saved = dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM", "1D");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, DatabaseError::Vanished);
    auto seeded = dolki::ensureDemoData();
    ASSERT_FALSE(seeded);
    EXPECT_EQ(seeded.error().code, DatabaseError::Vanished);
    auto login = dolki::LOGIN("admin", passwords["admin"]);
    ASSERT_FALSE(login);
    EXPECT_NE(login.error().message.find("ha desaparecido"), std::string::npos) << login.error().message;

    EXPECT_FALSE(std::filesystem::exists(database));
    EXPECT_EQ(readBytes(passwordsFile), passwordsBefore);
}

// --db pointed at another application's file: refused, and neither our
// tables nor demo users nor a passwords file appear.
TEST_P(FailClosedTest, AnotherApplicationsDatabaseGetsNothingOfOurs)
{
    TempFolder place;
    testsupport::TestDatabase other(GetParam(), place, "agenda.db");
    ASSERT_EQ(other.sql("CREATE TABLE contactos (nombre TEXT); INSERT INTO contactos VALUES ('Ana');"), "");
    if (onFile())
        ::chmod(other.location().c_str(), 0600);
    const std::string before = onFile() ? readBytes(other.location()) : "";
    raxo::setDatabasePath(other.location());
    const std::string passwordsThere = dolki::demoPasswordsPath();

    auto seeded = dolki::ensureDemoData();
    ASSERT_FALSE(seeded);
    EXPECT_EQ(seeded.error().code, DatabaseError::NotOurs);
    EXPECT_EQ(seeded.error().message,
        database::shownPath()
            + ": no es una base de datos de QURVO (tiene la tabla \"contactos\", que no es de este programa); no se ha "
              "modificado.");
    EXPECT_FALSE(dolki::LOGIN("admin", passwords["admin"]));
    if (onFile()) {
        EXPECT_EQ(readBytes(other.location()), before);
    } else {
        EXPECT_EQ(other.value("SELECT string_agg(table_name, ',') FROM information_schema.tables"
                              " WHERE table_schema = 'public'"),
            "contactos");
    }
    EXPECT_EQ(other.value("SELECT count(*) FROM contactos"), "1");
    EXPECT_FALSE(std::filesystem::exists(passwordsThere));
}

// A database of ours whose users table lacks a column says which, instead
// of refusing the password.
TEST_P(FailClosedTest, AUsersTableWithoutItsColumnsIsNamed)
{
    TempFolder place;
    const char* breakage = "ALTER TABLE dolki_users DROP COLUMN password_hash;";
    std::unique_ptr<testsupport::TestDatabase> other;
    const std::string copy = brokenBeforeOpening(place, breakage, other);
    ASSERT_FALSE(copy.empty());
    raxo::setDatabasePath(copy);
    const std::string before = onFile() ? readBytes(copy) : "";

    auto login = dolki::LOGIN("admin", passwords["admin"]);
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error().code, DatabaseError::Schema);
    EXPECT_EQ(login.error().message,
        "No se puede comprobar el usuario: " + database::shownPath()
            + ": la tabla dolki_users no tiene la columna password_hash.");
    if (onFile()) {
        EXPECT_EQ(readBytes(copy), before);
    }
}

// A name is the whole name: "admin\0x" is not admin, whatever the password.
TEST_P(FailClosedTest, NamesWithControlCharactersAreRefused)
{
    const std::string names[] = { std::string("admin\0x", 7), std::string("admin\0", 6), "admin\x01", "admin\t",
        "admin\x7F", "\nadmin" };
    WAM::Usuario.set("antes");
    for (const auto& name : names) {
        SCOPED_TRACE(rt::trace::quote(name));
        auto login = dolki::LOGIN(name, passwords["admin"]);
        ASSERT_FALSE(login);
        EXPECT_EQ(login.error().code, DolkiError::Invalid);
        EXPECT_EQ(login.error().message, "El nombre de usuario no puede contener caracteres de control.");
        EXPECT_EQ(WAM::Usuario.get(), "antes");

        auto added = dolki::addUser(name, "ADM", { 1, 1, 1, 1 }, "otra-clave-larga");
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().code, DolkiError::Invalid);
    }
    EXPECT_TRUE(traced("CALL DOLKI:LOGIN user=\"admin?x\" -> 0"));

    // The questions refuse such names the same way: no shorter name answers for them.
    EXPECT_EQ(O_VERIFI(std::string("admin\0x", 7), "SISDOC", "Qurvo:TreeApp"), 0);
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button1", std::string("ADM\0x", 5)), "1 ");
    EXPECT_EQ(errors.lastCode(), DolkiError::Invalid);
    // The blanks and NULs that pad a fixed-length field are no part of it.
    EXPECT_EQ(O_VERIFI(std::string("admin\0\0 ", 8), "SISDOC", "Qurvo:TreeApp"), 1);
    EXPECT_TRUE(dolki::LOGIN("admin", passwords["admin"]).ok());
}

INSTANTIATE_TEST_SUITE_P(Stores, FailClosedTest, testsupport::kBothStores, testsupport::storeName);
INSTANTIATE_TEST_SUITE_P(Stores, FailClosedFileTest, ::testing::Values(Store::Sqlite), testsupport::storeName);

}
