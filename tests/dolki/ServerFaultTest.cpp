// DOLKI on a shared server that fails: stopped while the desk runs, not
// there at all, refusing the desk's password, of a newer schema. Each time
// the questions give the least, the failure is reported through the error
// handler, nothing is lost, and once the server is right again the next
// request works without the program starting again. And two desks saving
// the same control answer at once agree on one.

#include "DolkiFixture.h"

#include "support/PgServer.h"
#include "support/TestPassword.h"
#include "support/Waiting.h"

#include "dolki/Dolki.h"
#include "dolki/HeldConnection.h"
#include "dolki/Login.h"
#include "dolki/RightsBatch.h"

#include "classlib/DatabaseError.h"
#include "classlib/ErrorClass.h"
#include "classlib/ServerWaits.h"
#include "runtime/Cp1252.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

const char* const kMenu[] = { "BENI:BRWDCM", "WIFTA:BRWPRO", "KESUF:SLCPPT", "ZEP:SLCEMP", "HEVUT:BRWVSV" };

// One desk on a server of the test's own, which the test may stop.
class ServerFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.error();
        ::setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
        dbname = server.newDatabase();
        ASSERT_FALSE(dbname.empty()) << server.error();
        raxo::setDatabasePath(server.conninfo(dbname));
        auto made = dolki::ensureDemoData();
        ASSERT_TRUE(testsupport::succeeded(made));
        std::istringstream lines(readBytes(*made));
        std::string user, password;
        while (lines >> user >> password)
            passwords[user] = password;
        errors.setSilent(true);
        RaxoInit(&errors, nullptr);
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    void TearDown() override
    {
        rt::trace::stopCapture();
        RaxoKill();
        raxo::setDatabasePath({});
    }
    std::string reported() const { return rt::toUtf8(errors.lastMessage()); }
    // What a desk sees of the tree and its controls.
    void expectTheLeast()
    {
        EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 0);
        EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
        EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM"), "1 ");
        dolki::RightsBatch batch("admin", "SISDOC");
        EXPECT_FALSE(batch.read());
        for (const char* procedure : kMenu)
            EXPECT_EQ(O_VERIFI("admin", "SISDOC", procedure), 0) << procedure;
    }
    void expectAsBefore()
    {
        EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 1);
        EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
        EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button1", "CON"), "1D");
        EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 0);
        EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "KESUF:SLCPPT"), 1);
    }

    testsupport::PgServer server;
    TempFolder folder;
    std::string dbname;
    std::map<std::string, std::string> passwords;
    ErrorClass errors;
};

TEST_F(ServerFault, AServerStoppedWhileTheDeskRunsGivesTheLeastAndTheNextRequestAfterItIsBackWorks)
{
    expectAsBefore();
    ASSERT_TRUE(testsupport::succeeded(dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button8", "CON", "1D")));
    ASSERT_EQ(errors.reportedCount(), 0);

    ASSERT_TRUE(server.stop());
    expectTheLeast();
    EXPECT_EQ(errors.lastCode(), DatabaseError::Connection);
    EXPECT_NE(
        reported().find("No se pudo conectar con el servidor PostgreSQL host=" + server.folder()), std::string::npos)
        << reported();
    EXPECT_TRUE(reported().ends_with("Se le deniega.")) << reported();

    // A save fails clearly, and a login is refused without touching the context.
    auto saved = dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button8", "CON", "2D");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, DatabaseError::Connection);
    WAM::Usuario.set("antes");
    auto login = dolki::LOGIN("admin", passwords["admin"]);
    ASSERT_FALSE(login);
    EXPECT_TRUE(login.error().message.starts_with("No se puede comprobar el usuario: No se pudo conectar"))
        << login.error().message;
    EXPECT_EQ(WAM::Usuario.get(), "antes");

    // Back: the next request is answered, and nothing saved before was lost.
    ASSERT_TRUE(server.start()) << server.error();
    const int failures = errors.reportedCount();
    expectAsBefore();
    EXPECT_EQ(dolki::controlAnswer("SISDOC", "Qurvo:TreeApp", "?Button8", "CON").value(), "1D");
    EXPECT_TRUE(testsupport::succeeded(dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button8", "CON", "2D")));
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button8", "CON"), "2D");
    EXPECT_TRUE(dolki::LOGIN("admin", passwords["admin"]).ok());
    EXPECT_EQ(errors.reportedCount(), failures);
}

// The desk's connections break with a restart it did not see: the first
// request after it finds the link gone and is answered on a new one.
TEST_F(ServerFault, AServerRestartedBetweenTwoRequestsIsNotNoticed)
{
    expectAsBefore();
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(server.start()) << server.error();
    expectAsBefore();
    EXPECT_EQ(errors.reportedCount(), 0) << reported();
}

// A desk's thread that holds its connection keeps one for all its calls, and
// gets a new one after the server restarted under it.
TEST_F(ServerFault, AHeldConnectionServesEveryCallAndIsReplacedAfterARestart)
{
    const std::string ours = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                             " AND application_name = 'qurvo'";
    dolki::HeldConnection held;
    ASSERT_TRUE(testsupport::succeeded(held.status()));
    for (int i = 0; i < 5; ++i)
        expectAsBefore();
    EXPECT_EQ(server.value(dbname, ours), "1");

    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(server.start()) << server.error();
    expectAsBefore();
    EXPECT_EQ(errors.reportedCount(), 0) << reported();
    EXPECT_EQ(server.value(dbname, ours), "1");
}

TEST_F(ServerFault, AServerThatRefusesTheConnectionGivesTheLeastFromTheStart)
{
    testsupport::PgServer stopped;
    ASSERT_TRUE(stopped.running()) << stopped.error();
    ASSERT_TRUE(stopped.stop());
    TempFolder elsewhere;
    ::setenv("XDG_DATA_HOME", (elsewhere / "share").c_str(), 1);
    raxo::setDatabasePath(stopped.conninfo("qurvo"));

    auto seeded = dolki::ensureDemoData();
    ASSERT_FALSE(seeded);
    EXPECT_EQ(seeded.error().code, DatabaseError::Connection);
    EXPECT_TRUE(
        seeded.error().message.starts_with("No se pudo conectar con el servidor PostgreSQL host=" + stopped.folder()))
        << seeded.error().message;
    expectTheLeast();
    EXPECT_EQ(errors.lastCode(), DatabaseError::Connection);
    // Nothing of the demo data was made for a database that was not reached.
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "share/qurvo"));
}

TEST_F(ServerFault, AWrongPasswordGivesTheLeastAndTheRightOneWorksWithoutARestart)
{
    const std::string password = testsupport::randomPassword();
    const std::string desk = server.newDatabase("escritorio", password);
    ASSERT_FALSE(desk.empty()) << server.error();
    const std::string passFile = folder / "pgpass";
    const std::string wrong = testsupport::randomPassword();
    writeBytes(passFile, "*:*:*:escritorio:" + wrong + "\n");
    ::chmod(passFile.c_str(), 0600);
    ::setenv("PGPASSFILE", passFile.c_str(), 1);
    raxo::setDatabasePath(server.conninfo(desk, "escritorio"));

    auto seeded = dolki::ensureDemoData();
    ASSERT_FALSE(seeded);
    EXPECT_EQ(seeded.error().code, DatabaseError::Connection);
    EXPECT_NE(seeded.error().message.find("password authentication failed"), std::string::npos)
        << seeded.error().message;
    expectTheLeast();
    EXPECT_NE(reported().find("password authentication failed"), std::string::npos) << reported();
    for (const auto& line : rt::trace::captured()) {
        EXPECT_EQ(line.find(wrong), std::string::npos) << line;
        EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
    EXPECT_EQ(seeded.error().message.find(wrong), std::string::npos);

    writeBytes(passFile, "*:*:*:escritorio:" + password + "\n");
    auto again = dolki::ensureDemoData();
    ::unsetenv("PGPASSFILE");
    ASSERT_TRUE(testsupport::succeeded(again));
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 1);
}

// A desk of an older program meets a database that a newer one has
// brought further: refused, the least answered, nothing written.
TEST_F(ServerFault, ADatabaseOfANewerSchemaIsRefusedAndLeftAlone)
{
    ASSERT_EQ(server.sql(dbname, "INSERT INTO qurvo_migrations VALUES ('dolki', 99, 'de mañana')"), "");
    const std::string before = server.value(dbname,
        "SELECT string_agg(component || version || xmin::text, ',' ORDER BY component, version) FROM qurvo_migrations");
    // A desk starting now: no connection of this session's is kept.
    raxo::setDatabasePath(folder / "otra.db");
    (void)dolki::findUser("admin");
    raxo::setDatabasePath(server.conninfo(dbname));

    expectTheLeast();
    EXPECT_EQ(errors.lastCode(), DatabaseError::Newer);
    EXPECT_NE(reported().find("dolki en la versión 99; este programa conoce hasta la "), std::string::npos)
        << reported();
    auto saved = dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button8", "CON", "2D");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, DatabaseError::Newer);
    EXPECT_EQ(server.value(dbname,
                  "SELECT string_agg(component || version || xmin::text, ',' ORDER BY component, version) FROM "
                  "qurvo_migrations"),
        before);
    EXPECT_EQ(server.value(dbname, "SELECT count(*) FROM dolki_control_answers WHERE control = '?BUTTON8'"), "0");
}

// A server that is there but does not answer in time: a table another
// session keeps locked, a backend that stopped (as a server or a network
// that stops answering does). The questions wait no longer than the desk's
// waits, short here through the settings, then give the least and say why;
// the next request after the fault works.
class ServerWait : public ServerFault {
protected:
    void SetUp() override
    {
        database::setServerWaits(
            { .statement = std::chrono::milliseconds(1000), .lock = std::chrono::milliseconds(200) });
        ServerFault::SetUp();
    }
    void TearDown() override
    {
        ServerFault::TearDown();
        database::setServerWaits({});
    }
    // Asks `question` on a thread of its own; true when it was answered
    // while the fault lasted. The fault ends (`release`) once answered, or
    // when the patience runs out, so that a question without end ends.
    static bool answeredBefore(const std::function<void()>& release, const std::function<void()>& question)
    {
        std::atomic<bool> answered { false };
        std::thread asking([&] {
            question();
            answered = true;
        });
        const bool inTime = rttest::waitUntil([&] { return answered.load(); });
        release();
        asking.join();
        return inTime;
    }
    // Whether one of the desk's statements waits for a lock now.
    bool deskWaitsForALock() const
    {
        return server.value(dbname,
                   "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                   " AND application_name = 'qurvo' AND wait_event_type = 'Lock'")
            != "0";
    }
};

TEST_F(ServerWait, ATableAnotherSessionKeepsLockedGivesTheLeastOnceTheLockWaitIsOver)
{
    expectAsBefore();
    testsupport::PgSession other(server, dbname);
    ASSERT_EQ(
        other.sql("BEGIN; LOCK TABLE dolki_procedure_rights, dolki_control_answers IN ACCESS EXCLUSIVE MODE"), "");
    uint8_t tree = 9;
    bool batched = true;
    std::optional<rt::Result<void>> saved;
    ASSERT_TRUE(answeredBefore([&] { other.sql("ROLLBACK"); },
        [&] {
            saved = dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button1", "CON", "2 ");
            tree = O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp");
            batched = dolki::RightsBatch("admin", "SISDOC").read();
        }));
    ASSERT_TRUE(saved && !*saved);
    EXPECT_EQ(saved->error().code, DatabaseError::Timeout);
    EXPECT_NE(saved->error().message.find("(lock_timeout)"), std::string::npos) << saved->error().message;
    EXPECT_EQ(tree, 0);
    EXPECT_FALSE(batched);
    EXPECT_EQ(errors.lastCode(), DatabaseError::Timeout);
    EXPECT_NE(reported().find("No se pudo comprobar si admin puede usar Qurvo:TreeApp: Otra sesión del servidor "
                              "PostgreSQL host="
                  + server.folder()),
        std::string::npos)
        << reported();
    EXPECT_NE(reported().find("(lock_timeout)"), std::string::npos) << reported();

    // Let go: answered as before (the save kept nothing), on the same connections.
    expectAsBefore();
}

TEST_F(ServerWait, ABackendThatStopsAnsweringGivesTheLeastOnceTheAnswerWaitIsOverAndANewConnectionServes)
{
    expectAsBefore();
    const int failures = errors.reportedCount();
    testsupport::FrozenBackends frozen(server, dbname);
    ASSERT_GE(frozen.count(), 1u);
    uint8_t first = 9, next = 9;
    ASSERT_TRUE(answeredBefore([&] { frozen.thaw(); },
        [&] {
            first = O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp");
            next = O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp");
        }));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(errors.reportedCount(), failures + 1);
    EXPECT_EQ(errors.lastCode(), DatabaseError::Timeout);
    EXPECT_NE(reported().find("El servidor PostgreSQL host=" + server.folder()), std::string::npos) << reported();
    EXPECT_NE(reported().find("no respondió en 3 s; se cerró la conexión."), std::string::npos) << reported();
    // The connection that said nothing was closed; the next question, while
    // its backend still stood still, went to a new one.
    EXPECT_EQ(next, 1);
    expectAsBefore();
}

// A limit in the connection string wins over the settings' (here an hour,
// where the settings say a fifth of a second), and giving up the waits,
// as the program does when it ends, ends such a wait at once.
TEST_F(ServerWait, AWaitTheConnectionStringMakesLongEndsWhenTheWaitsAreGivenUp)
{
    raxo::setDatabasePath(server.conninfo(dbname) + " options='-c lock_timeout=3600000 -c statement_timeout=3600000'");
    expectAsBefore();
    testsupport::PgSession other(server, dbname);
    ASSERT_EQ(other.sql("BEGIN; LOCK TABLE dolki_users IN ACCESS EXCLUSIVE MODE"), "");
    uint8_t tree = 9;
    bool stillHeld = false;
    ASSERT_TRUE(answeredBefore([&] { other.sql("ROLLBACK"); },
        [&] {
            std::thread givingUp([&] {
                if (rttest::waitUntil([&] { return deskWaitsForALock(); })) {
                    stillHeld = true;
                    database::giveUpWaits();
                }
            });
            tree = O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp");
            givingUp.join();
        }));
    EXPECT_TRUE(stillHeld) << "the question waited beyond the settings' lock wait";
    EXPECT_EQ(tree, 0);
    EXPECT_EQ(errors.lastCode(), DatabaseError::Timeout);
    EXPECT_NE(
        reported().find("Se dejó de esperar la respuesta del servidor PostgreSQL host=" + server.folder() + " port="),
        std::string::npos)
        << reported();
    EXPECT_NE(reported().find("el programa termina."), std::string::npos) << reported();
    expectAsBefore();
}

// Two desks save the same control answer at the same moment, each its own
// value: one wins, and both read the same afterwards. On either store.
class TwoDesks : public DolkiFixture { };

TEST_P(TwoDesks, SavingTheSameAnswerAtOnceOneWinsAndBothSeeIt)
{
    constexpr int kRounds = 40;
    const std::string values[2] = { "1D", "2 " };
    for (int round = 0; round < kRounds; ++round) {
        const std::string control = "?Boton" + std::to_string(round);
        std::string saved[2], seen[2];
        rttest::atOnce(2, [&](int d) {
            auto done = dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", control, "CON", values[d]);
            saved[d] = done ? "ok" : done.error().message;
        });
        rttest::atOnce(2, [&](int d) { seen[d] = LEERSCC("SISDOC", "Qurvo:TreeApp", control, "CON"); });
        EXPECT_EQ(saved[0], "ok") << control;
        EXPECT_EQ(saved[1], "ok") << control;
        EXPECT_EQ(seen[0], seen[1]) << control;
        EXPECT_TRUE(seen[0] == values[0] || seen[0] == values[1]) << control << ": " << seen[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, TwoDesks, testsupport::kBothStores, testsupport::storeName);

}
