// What DOLKI answers when its tables cannot answer: the least for the user,
// with the failure reported. A row that is not there stays "not configured".

#include "DolkiFixture.h"

#include "support/RawSqlite.h"

#include "dolki/Dolki.h"
#include "dolki/Login.h"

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
        database = folder / "db/qurvo.db";
    }
    void TearDown() override
    {
        RaxoKill();
        DolkiFixture::TearDown();
    }
    std::string reported() const { return rt::toUtf8(errors.lastMessage()); }

    ErrorClass errors;
    std::string database;
};

// What a configured user sees when nothing is broken, and that a row that
// is simply not there is no failure.
TEST_F(FailClosedTest, AMissingRowIsNotConfiguredAndNoFailure)
{
    EXPECT_EQ(LEERSPR("SISDOC", "WIFTA:BRWPRO"), " ");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "CON"), "  ");
    EXPECT_EQ(O_VERIFI("nadie", "SISDOC", "Qurvo:TreeApp"), 0);
    EXPECT_EQ(errors.reportedCount(), 0);
}

struct Breakage {
    const char* what;
    const char* sql; // run on the database the module already has open
    uint8_t verifi;  // O_VERIFI of admin for a procedure of the menu
    const char* flag;
    const char* answer; // LEERSCC of each control
    int reports;        // failures reported for these seven questions
};

const Breakage kBreakages[] = {
    { "flags a view over a missing table",
        "DROP TABLE dolki_procedure_flags; CREATE VIEW dolki_procedure_flags AS SELECT app, proc, flag FROM gone;", 1,
        "1", "  ", 1 },
    { "flags gone", "DROP TABLE dolki_procedure_flags;", 1, "1", "  ", 1 },
    { "answers a view over a missing table",
        "DROP TABLE dolki_control_answers;"
        "CREATE VIEW dolki_control_answers AS SELECT app, proc, control, grp, answer FROM gone;",
        1, "1", "1 ", 5 },
    { "answers without their answer column",
        "DROP TABLE dolki_control_answers;"
        "CREATE TABLE dolki_control_answers (app TEXT, proc TEXT, control TEXT, grp TEXT);",
        1, "1", "1 ", 5 },
    { "rights gone", "DROP TABLE dolki_procedure_rights;", 0, "1", "  ", 1 },
    { "users a view over a missing table",
        "DROP TABLE dolki_users; CREATE VIEW dolki_users AS SELECT name FROM gone;", 0, "1", "  ", 1 },
};

// A table broken while the module has the database open: each question
// that reads it fails closed and reports it; the others answer as before.
TEST_F(FailClosedTest, ABrokenTableGivesTheLeastAndIsReported)
{
    for (const auto& broken : kBreakages) {
        SCOPED_TRACE(broken.what);
        TempFolder place;
        raxo::setDatabasePath(place / "qurvo.db");
        ASSERT_TRUE(testsupport::succeeded(dolki::ensureDemoData()));
        ASSERT_EQ(rawSql(place / "qurvo.db", broken.sql), "");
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
TEST_F(FailClosedTest, AKeptQuestionFailsClosedOnceItsTableBreaksAndHoldsNoReadBetweenCalls)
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
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "WIFTA:BRWPRO"), 0) << "no row: not allowed";
    EXPECT_EQ(errors.reportedCount() - before, 1) << "an answer, no failure";
}

TEST_F(FailClosedTest, TheReportSaysWhatFailedAndWhatWasAnswered)
{
    ASSERT_EQ(rawSql(database,
                  "DROP TABLE dolki_procedure_flags;"
                  "CREATE VIEW dolki_procedure_flags AS SELECT app, proc, flag FROM gone;"
                  "DROP TABLE dolki_control_answers;"
                  "CREATE VIEW dolki_control_answers AS SELECT app, proc, control, grp, answer FROM gone;"),
        "");
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
    EXPECT_EQ(errors.lastCode(), DatabaseError::Query);
    EXPECT_EQ(reported(),
        "No se pudo leer la seguridad del procedimiento Qurvo:TreeApp: Error de la base de datos: no such table: "
        "main.gone. Se comprueba cada permiso.");
    EXPECT_TRUE(traced("CALL DOLKI:LEERSPR app=\"SISDOC\" proc=\"Qurvo:TreeApp\" -> \"1\""));

    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button8", "CON "), "1 ");
    EXPECT_EQ(reported(),
        "No se pudo leer la seguridad del control ?Button8 de Qurvo:TreeApp para el grupo CON: Error de la base de "
        "datos: no such table: main.gone. El control queda oculto.");
    EXPECT_TRUE(traced("ERROR code=12 proc=\"\" text=\"No se pudo leer la seguridad del control ?Button8"));
}

// Broken before the module opened it: the database itself is refused, and
// every question fails closed.
TEST_F(FailClosedTest, ADatabaseThatCannotServeGivesTheLeast)
{
    TempFolder place;
    const std::string copy = place / "qurvo.db";
    ASSERT_EQ(rawSql(database, "DROP TABLE dolki_control_answers;"
                               "CREATE VIEW dolki_control_answers AS SELECT 1 AS app FROM gone;"),
        "");
    std::filesystem::copy_file(database, copy);
    raxo::setDatabasePath(copy);

    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 0);
    EXPECT_EQ(LEERSPR("SISDOC", "WIFTA:BRWPRO"), "1");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM"), "1 ");
    EXPECT_EQ(errors.reportedCount(), 3);
    EXPECT_EQ(errors.lastCode(), DatabaseError::Schema);
    EXPECT_NE(reported().find(copy + ": dolki_control_answers es una vista, no una tabla."), std::string::npos)
        << reported();
}

// Without a handler the trace still has every failure.
TEST_F(FailClosedTest, WithoutAHandlerTheTraceHasTheFailure)
{
    RaxoKill();
    ASSERT_EQ(rawSql(database, "DROP TABLE dolki_procedure_flags;"), "");
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
    EXPECT_EQ(errors.reportedCount(), 0);
    EXPECT_TRUE(traced("ERROR code=12 text=\"No se pudo leer la seguridad del procedimiento Qurvo:TreeApp"));
    EXPECT_TRUE(traced("handler=null"));
}

// The database vanished while the program ran: nothing answers from an
// empty new one, and the next start finds no file made by this one.
TEST_F(FailClosedTest, AVanishedDatabaseIsRefusedAndNeverMadeAgain)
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
TEST_F(FailClosedTest, AnotherApplicationsDatabaseGetsNothingOfOurs)
{
    TempFolder place;
    const std::string other = place / "agenda.db";
    ASSERT_EQ(rawSql(other, "CREATE TABLE contactos (nombre TEXT); INSERT INTO contactos VALUES ('Ana');"), "");
    ::chmod(other.c_str(), 0600);
    const std::string before = readBytes(other);
    raxo::setDatabasePath(other);

    auto seeded = dolki::ensureDemoData();
    ASSERT_FALSE(seeded);
    EXPECT_EQ(seeded.error().code, DatabaseError::NotOurs);
    EXPECT_EQ(seeded.error().message,
        other + ": no es una base de datos de QURVO (tiene la tabla \"contactos\", que no es de este programa); no se ha "
                "modificado.");
    EXPECT_FALSE(dolki::LOGIN("admin", passwords["admin"]));
    EXPECT_EQ(readBytes(other), before);
    EXPECT_FALSE(std::filesystem::exists(place / "demo-passwords.txt"));
}

// A file of ours whose users table lacks a column says which, instead of
// refusing the password.
TEST_F(FailClosedTest, AUsersTableWithoutItsColumnsIsNamed)
{
    TempFolder place;
    const std::string copy = place / "qurvo.db";
    ASSERT_EQ(rawSql(database, "ALTER TABLE dolki_users DROP COLUMN password_hash;"), "");
    std::filesystem::copy_file(database, copy);
    raxo::setDatabasePath(copy);
    const std::string before = readBytes(copy);

    auto login = dolki::LOGIN("admin", passwords["admin"]);
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error().code, DatabaseError::Schema);
    EXPECT_EQ(login.error().message,
        "No se puede comprobar el usuario: " + copy + ": la tabla dolki_users no tiene la columna password_hash.");
    EXPECT_EQ(readBytes(copy), before);
}

// A name is the whole name: "admin\0x" is not admin, whatever the password.
TEST_F(FailClosedTest, NamesWithControlCharactersAreRefused)
{
    const std::string names[] = {
        std::string("admin\0x", 7), std::string("admin\0", 6), "admin\x01", "admin\t", "admin\x7F", "\nadmin",
    };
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

}
