#include "DolkiFixture.h"

#include "support/Waiting.h"

#include "dolki/Dolki.h"
#include "dolki/Login.h"
#include "dolki/RightsBatch.h"

#include "runtime/FixedString.h"
#include "runtime/TextOps.h"

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

using DolkiTest = DolkiFixture;

// The users of a kept demo passwords file that log in with their password.
int usersLoggingInWith(const std::string& passwordsFile)
{
    std::istringstream lines(readBytes(passwordsFile));
    std::string user, password;
    int users = 0;
    // The file holds pairs separated by white space. A failed login is reported but still counted,
    // so the result is the number of pairs, and callers compare it with 3 to catch an empty or
    // short file.
    while (lines >> user >> password) {
        EXPECT_TRUE(dolki::LOGIN(user, password).ok()) << user;
        ++users;
    }
    return users;
}
// What only a database file can show: its modes, a folder in its place, a
// file replaced under the running program.
using DolkiFileTest = DolkiFixture;

std::string padded(std::string_view text, std::size_t size)
{
    std::string out(text);
    // Imitates a fixed-length string by filling with blanks. A longer text would be cut: "SISDOC"
    // at size 4 gives "SISD".
    out.resize(size, ' ');
    return out;
}

TEST_P(DolkiTest, VerifiAnswersFromTheTables)
{
    struct Case {
        std::string user, app, procedure;
        uint8_t allowed;
    };
    // The rows fix the matching rules: trailing blanks are ignored, the procedure matches in any
    // case, but user and application must match exactly. Thus "qurvo:treeapp" is allowed for
    // admin, while "ADMIN" and "sisdoc" are refused. Anything unknown, and an empty user, gets 0.
    const Case cases[] = {
        { "admin", "SISDOC", "Qurvo:TreeApp", 1 },
        { "admin", padded("SISDOC", 12), padded("QURVO:TREEAPP", 25), 1 },
        { "admin", "SISDOC", "qurvo:treeapp", 1 },
        { "admin", "SISDOC", "WAM045", 1 },
        { "admin", "SISDOC", padded("HEVUT:BRWVSV", 255), 1 },
        { "consultas", "SISDOC", "Qurvo:TreeApp", 1 },
        { "consultas", "SISDOC", "Kesuf:SlcPPT", 1 },
        { "consultas", "SISDOC", "ZEP:SLCEMP", 1 },
        { "consultas", "SISDOC", "WIFTA:BRWPRO", 0 },
        { "consultas", "SISDOC", "KESUF:BRWPPT", 0 },
        { "consultas", "SISDOC", "WAM045", 0 },
        { "invitado", "SISDOC", "Qurvo:TreeApp", 0 },
        { "nadie", "SISDOC", "Qurvo:TreeApp", 0 },
        { "ADMIN", "SISDOC", "Qurvo:TreeApp", 0 },
        { "", "SISDOC", "Qurvo:TreeApp", 0 },
        { "admin", "SISDOC", "NOPE:NADA", 0 },
        { "admin", "OTRA", "Qurvo:TreeApp", 0 },
        { "admin", "sisdoc", "Qurvo:TreeApp", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(O_VERIFI(c.user, c.app, c.procedure), c.allowed) << c.user << " " << c.app << " " << c.procedure;
}

// The menu's one reading of a user's rights (RightsBatch) answers exactly
// as the questions asked one at a time, from the tables as they were when it
// began, and holds nothing once it ends: a right given at another desk
// counts at the next tree.
TEST_P(DolkiTest, ARightsBatchAnswersAsEachQuestionAndOnlyWhileItLives)
{
    // A right whose name Windows-1252 writes with letters beyond ASCII.
    ASSERT_EQ(db.sql("INSERT INTO dolki_procedure_rights VALUES ('admin', 'SISDOC', 'ÑANDÚ:PROC', 1)"), "");
    const std::string users[] = { "admin", "consultas", "invitado", "nadie", "", "ADMIN" };
    const std::string apps[] = { "SISDOC", padded("SISDOC", 12), "OTRA" };
    // Padded as the menu pads them, or with NULs, past the field's length, in
    // lower case, with a control character inside, beyond ASCII.
    const std::string procedures[] = { "Qurvo:TreeApp", "BENI:BRWDCM", padded("KESUF:SLCPPT", 255), "kesuf:slcppt",
        "WIFTA:BRWPRO", "ZEP:SLCEMP", "HEVUT:BRWVSV", "WAM045", "NOPE:NADA", std::string("KESUF:SLCPPT\0\0", 14),
        padded("KESUF:SLCPPT", 300), std::string("KESUF:\x01SLCPPT"), std::string("KESUF:SLCPPT\x7F"),
        "\xD1"
        "and\xFA:proc",
        padded("\xD1"
               "AND\xDA:PROC",
            255),
        "\xD1"
        "AND\xDA" };
    // The answer and what the trace says of the question (its call, and the
    // report of a name that is refused).
    auto asked = [](const std::string& user, const std::string& app, const std::string& procedure) {
        rt::trace::clearCaptured();
        const uint8_t answer = O_VERIFI(user, app, procedure);
        return std::pair { answer, rt::trace::captured() };
    };
    for (const auto& user : users) {
        for (const auto& app : apps) {
            std::vector<std::pair<uint8_t, std::vector<std::string>>> oneByOne;
            for (const auto& procedure : procedures)
                oneByOne.push_back(asked(user, app, procedure));
            dolki::RightsBatch batch(user, padded(rt::CLIP(app), 12));
            for (std::size_t i = 0; i < std::size(procedures); ++i)
                EXPECT_EQ(asked(user, app, procedures[i]), oneByOne[i]) << user << " " << app << " " << i;
        }
    }

    const char* grant = "INSERT INTO dolki_procedure_rights VALUES ('consultas', 'SISDOC', 'WIFTA:BRWPRO', 1)";
    {
        dolki::RightsBatch batch("consultas", "SISDOC");
        ASSERT_TRUE(batch.read());
        ASSERT_EQ(db.sql(grant), "");
        EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 0);
        EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "KESUF:SLCPPT"), 1);
        // Another user's question is asked of the tables.
        EXPECT_EQ(O_VERIFI("admin", "SISDOC", "WIFTA:BRWPRO"), 1);
    }
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 1);
    // A batch of a user who is no more gives nothing.
    ASSERT_EQ(db.sql("DELETE FROM dolki_users WHERE name = 'consultas'"), "");
    dolki::RightsBatch gone("consultas", "SISDOC");
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "KESUF:SLCPPT"), 0);
}

TEST_P(DolkiTest, CallsAreTracedWithTheirPadding)
{
    // The trace shows a padded argument without its blanks, followed by its full length in
    // brackets: "SISDOC" in 12 characters becomes "SISDOC"[12]. An argument without trailing
    // blanks has no bracket.
    EXPECT_EQ(O_VERIFI("admin", padded("SISDOC", 12), padded("BENI:BRWDCM", 255)), 1);
    EXPECT_TRUE(traced("CALL DOLKI:O_VERIFI user=\"admin\" app=\"SISDOC\"[12] proc=\"BENI:BRWDCM\"[255] -> 1"));
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 0);
    EXPECT_TRUE(traced("CALL DOLKI:O_VERIFI user=\"consultas\" app=\"SISDOC\" proc=\"WIFTA:BRWPRO\" -> 0"));
    EXPECT_EQ(LEERSPR(padded("SISDOC", 12), "Qurvo:TreeApp"), "1");
    EXPECT_TRUE(traced("CALL DOLKI:LEERSPR app=\"SISDOC\"[12] proc=\"Qurvo:TreeApp\" -> \"1\""));
    EXPECT_EQ(LEERSCC(padded("SISDOC", 12), "Qurvo:TreeApp", "?Button1", padded("CON", 4)), "1D");
    // Four arguments are passed, yet the trace also prints option=0, the value used when the fifth
    // is left out.
    EXPECT_TRUE(traced("CALL DOLKI:LEERSCC app=\"SISDOC\"[12] proc=\"Qurvo:TreeApp\" control=\"?Button1\" "
                       "group=\"CON\"[4] option=0 -> \"1D\""));
}

TEST_P(DolkiTest, ProcedureFlagAndControlAnswers)
{
    struct Flag {
        std::string app, procedure, flag;
    };
    // A flag is a single character, and a blank means there is none, whether the procedure has no
    // flag or the application is unknown.
    const Flag flags[] = {
        { "SISDOC", "Qurvo:TreeApp", "1" },
        { "SISDOC", "QURVO:TREEAPP   ", "1" },
        { "SISDOC", "WIFTA:BRWPRO", " " },
        { "OTRA", "Qurvo:TreeApp", " " },
    };
    for (const auto& f : flags)
        EXPECT_EQ(LEERSPR(f.app, f.procedure), f.flag) << f.app << " " << f.procedure;

    struct Answer {
        std::string control, group, answer;
    };
    // An answer is two characters wide, so "1" comes back as "1 " and no answer as two blanks. The
    // control matches in any case, but the group does not: "con" finds nothing, while "CON " with
    // a trailing blank does.
    const Answer answers[] = {
        { "?Button1", "CON", "1D" },
        { "?BUTTON1", "CON ", "1D" },
        { "?Button4", "CON", "1 " },
        { "?Button7", "CON", "  " },
        { "?loc:find", "CON", "  " },
        { "?Button1", "ADM", "  " },
        { "?Button1", "INV", "  " },
        { "?Button1", "con", "  " },
    };
    for (const auto& a : answers)
        EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", a.control, a.group), a.answer) << a.control << " " << a.group;
    // The same control and group under another procedure: an answer belongs to one window and does
    // not carry over.
    EXPECT_EQ(LEERSCC("SISDOC", "WIFTA:BrwPRO", "?Button1", "CON"), "  ");
}

TEST_P(DolkiTest, AdminChangesWhatTheQuestionsAnswer)
{
    // Five characters are given and the first two kept, so "2Xtra" is read back as "2X".
    ASSERT_TRUE(dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button8", "ADM", "2Xtra"));
    EXPECT_EQ(
        dolki::controlAnswer("SISDOC", "QURVO:TREEAPP", "?button8", "ADM").value(), std::optional<std::string>("2X"));
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button8", "ADM"), "2X");
    ASSERT_TRUE(dolki::clearControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button8", "ADM"));
    // Two layers are unwrapped: value() takes the successful result, and the optional inside it
    // says whether an answer is stored. LEERSCC cannot show that difference, as it gives two
    // blanks for no answer.
    EXPECT_EQ(dolki::controlAnswer("SISDOC", "Qurvo:TreeApp", "?Button8", "ADM").value(), std::nullopt);
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button8", "ADM"), "  ");

    // The last argument gives the right when true and withdraws it when false. The mixed-case name
    // is found again by the upper-case question.
    ASSERT_TRUE(dolki::grant("consultas", "SISDOC", "Wifta:BrwPRO", true));
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 1);
    ASSERT_TRUE(dolki::grant("consultas", "SISDOC", "WIFTA:BRWPRO", false));
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 0);

    ASSERT_TRUE(dolki::setProcedureFlag("SISDOC", "Qurvo:TreeApp", "0"));
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "0");

    EXPECT_FALSE(dolki::addUser("", "ADM", {}, "x"));
    auto noPassword = dolki::addUser("sinclave", "ADM", {}, "");
    ASSERT_FALSE(noPassword);
    EXPECT_EQ(noPassword.error().code, DolkiError::Invalid);
    EXPECT_EQ(noPassword.error().message, "La contraseña está vacía.");
    // The refusal must come before anything is written: no user may remain without a password.
    EXPECT_EQ(dolki::findUser("sinclave").value(), std::nullopt);
    EXPECT_FALSE(dolki::grant("", "SISDOC", "X", true));
}

TEST_P(DolkiTest, ValuesAreBoundNeverPartOfTheQuery)
{
    const std::string hostile = "x'; DROP TABLE dolki_users; --";
    EXPECT_EQ(O_VERIFI(hostile, "SISDOC", "Qurvo:TreeApp"), 0);
    // Were the text pasted into the SQL, the OR clause would be true for each row and the answer
    // would be 1.
    EXPECT_EQ(O_VERIFI("admin' OR '1'='1", "SISDOC", "Qurvo:TreeApp"), 0);
    EXPECT_EQ(LEERSPR("SISDOC' OR '1'='1", "Qurvo:TreeApp"), " ");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button1", "X' OR '1'='1"), "  ");
    // The tables are all still there.
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 1);

    // A name with quotes is just a name.
    ASSERT_TRUE(dolki::addUser("o'brien \"jr\"", "ADM", { 1, 0, 0, 0 }, "secreto-largo"));
    ASSERT_TRUE(dolki::grant("o'brien \"jr\"", "SISDOC", "Qurvo:TreeApp", true));
    EXPECT_EQ(O_VERIFI("o'brien \"jr\"", "SISDOC", "Qurvo:TreeApp"), 1);
    // The part of the name before the blank is a different user, so the quoted name has to be
    // stored and compared whole.
    EXPECT_EQ(O_VERIFI("o'brien", "SISDOC", "Qurvo:TreeApp"), 0);
    auto found = dolki::findUser("o'brien \"jr\"").value();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->group, "ADM");
    EXPECT_EQ(found->rights.a_adi, 1);
}

TEST_P(DolkiTest, DemoDataFilesAreOwnerOnlyAndKeepOnlyHashes)
{
    EXPECT_EQ(modeOf(std::filesystem::path(passwordsFile).parent_path()), 0700);
    EXPECT_EQ(modeOf(passwordsFile), 0600);
    if (onFile()) {
        EXPECT_EQ(modeOf(folder / "db/qurvo.db"), 0600);
    }
    ASSERT_EQ(passwords.size(), 3u);
    // Everything the database holds of its users, as another program reads it.
    const std::string stored = onFile()
        ? readBytes(folder / "db/qurvo.db")
        : db.value("SELECT string_agg(name || ' ' || grp || ' ' || password_salt || ' ' || password_check, ' ')"
                   " FROM dolki_users");
    for (const auto& [user, password] : passwords) {
        EXPECT_GE(password.size(), 16u) << user;
        EXPECT_EQ(stored.find(password), std::string::npos) << user;
    }
    EXPECT_NE(passwords["admin"], passwords["consultas"]);
    // What is kept of a password is its salt and the digest of its hash.
    EXPECT_NE(stored.find("$argon2id$"), std::string::npos);

    auto admin = dolki::findUser("admin").value();
    ASSERT_TRUE(admin.has_value());
    EXPECT_EQ(admin->group, "ADM");
    EXPECT_EQ(admin->rights.a_adi + admin->rights.a_mod + admin->rights.a_bor + admin->rights.a_veronly, 4);
    EXPECT_EQ(dolki::findUser("consultas").value()->group, "CON");
    EXPECT_EQ(dolki::findUser("invitado").value()->group, "INV");

    // A second call leaves the users and their passwords alone.
    const std::string before = readBytes(passwordsFile);
    EXPECT_EQ(dolki::ensureDemoData().value(), passwordsFile);
    EXPECT_EQ(readBytes(passwordsFile), before);
}

// The demo data goes in whole or not at all: a failure half-way leaves no
// users, and the next start seeds again with passwords that work.
TEST_P(DolkiTest, DemoDataThatFailsHalfWayLeavesNothingAndIsSeededAgain)
{
    TempFolder other;
    testsupport::TestDatabase second(GetParam(), other, "qurvo.db");
    ASSERT_FALSE(second.location().empty()) << second.error();
    raxo::setDatabasePath(second.location());
    ASSERT_FALSE(dolki::findUser("admin").value().has_value()); // opens the database and makes its tables

    // The control answers are the last part of the demo data.
    ASSERT_EQ(
        second.sql(either(
            "CREATE TRIGGER refuse BEFORE INSERT ON dolki_control_answers BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
            "CREATE TRIGGER refuse BEFORE INSERT ON dolki_control_answers FOR EACH ROW EXECUTE FUNCTION refuse()")),
        "");
    EXPECT_FALSE(dolki::ensureDemoData());
    EXPECT_FALSE(dolki::findUser("admin").value().has_value());
    EXPECT_FALSE(dolki::findUser("consultas").value().has_value());

    // PostgreSQL needs the table's name to drop a trigger, SQLite does not accept it; hence the
    // two statements.
    ASSERT_EQ(second.sql(either("DROP TRIGGER refuse", "DROP TRIGGER refuse ON dolki_control_answers")), "");
    auto made = dolki::ensureDemoData();
    ASSERT_TRUE(testsupport::succeeded(made));
    const std::string file = *made;
    if (onFile()) {
        ASSERT_EQ(file, other / "demo-passwords.txt");
    }
    EXPECT_EQ(usersLoggingInWith(file), 3);
    raxo::setDatabasePath(db.location());
}

// Desks starting together on a new database: the demo users are made once,
// by one of them, and the passwords kept are those of the users made.
TEST_P(DolkiTest, DesksStartingTogetherSeedTheDemoUsersOnce)
{
    TempFolder other;
    // The fixture's database is already seeded, so the race needs one that no desk has opened yet.
    testsupport::TestDatabase fresh(GetParam(), other, "qurvo.db");
    ASSERT_FALSE(fresh.location().empty()) << fresh.error();
    raxo::setDatabasePath(fresh.location());
    constexpr int kDesks = 4;
    std::vector<std::string> results(kDesks);
    rttest::atOnce(kDesks, [&](int d) {
        auto made = dolki::ensureDemoData();
        // Each desk writes to its own element of a vector sized beforehand, so the results need no
        // lock.
        results[d] = made ? *made : "error: " + made.error().message;
    });
    for (int d = 1; d < kDesks; ++d)
        EXPECT_EQ(results[d], results[0]) << "desk " << d;
    // The desks were just compared with the first one, so checking that one for an error covers
    // them all.
    ASSERT_FALSE(results[0].starts_with("error")) << results[0];
    // A second seeding would show here as more than 3 users or more than 2 control answers.
    EXPECT_EQ(fresh.value("SELECT count(*) FROM dolki_users"), "3");
    EXPECT_EQ(fresh.value("SELECT count(*) FROM dolki_control_answers"), "2");
    EXPECT_EQ(usersLoggingInWith(results[0]), 3);
    raxo::setDatabasePath(db.location());
}

TEST_P(DolkiFileTest, UnusableDatabaseRefusesEverythingAndIsLeftAlone)
{
    TempFolder other;
    // A folder with the database's name cannot be opened as a database, and it must still be there
    // as a folder at the end.
    std::filesystem::create_directories(other / "qurvo.db");
    raxo::setDatabasePath(other / "qurvo.db");
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 0);
    EXPECT_TRUE(traced("no es un archivo de base de datos"));
    // What cannot be read gives the least: every right checked, the control hidden.
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button1", "CON"), "1 ");
    auto seeded = dolki::ensureDemoData();
    ASSERT_FALSE(seeded);
    EXPECT_NE(seeded.error().message.find("no es un archivo de base de datos"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(other / "qurvo.db"));

    // Back on the good database, the answers come back.
    raxo::setDatabasePath(folder / "db/qurvo.db");
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 1);
}

// A database that another copy of ours replaced is checked and answers; the
// connection to the removed file would answer from a file nobody sees.
TEST_P(DolkiFileTest, ADatabaseReplacedByAnotherOfOursIsTheOneAnswering)
{
    const std::string db = folder / "db/qurvo.db";
    // Copied before the right is granted, so the two files differ in exactly that right. The
    // answer falling from 1 to 0 after the rename shows that the replacing file is being read.
    std::filesystem::copy_file(db, folder / "copia.db");
    ASSERT_TRUE(dolki::grant("consultas", "SISDOC", "WIFTA:BRWPRO", true));
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 1);

    std::filesystem::rename(folder / "copia.db", db);
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 0);
    // Guards against a false pass: a database refused altogether would also have given the 0
    // above.
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, DolkiTest, testsupport::kBothStores, testsupport::storeName);
// Both suite names are aliases of one fixture class, so the parameter alone keeps these tests off
// PostgreSQL, where their paths under the folder would mean nothing.
INSTANTIATE_TEST_SUITE_P(Stores, DolkiFileTest, ::testing::Values(Store::Sqlite), testsupport::storeName);

}
