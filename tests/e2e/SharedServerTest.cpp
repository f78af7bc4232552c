// Two desks of one office, two qurvo-host processes on one database of the
// test's PostgreSQL server: an answer saved through Alt+F12 in one frame
// shapes the tree that the other frame opens next, without the other
// restarting; a server that stops, or stops answering, under a running
// frame refuses that frame's next tree, and the one after it opens; and the
// login window goes on answering while the server keeps its check waiting.

#include "HostProcess.h"
#include "XServer.h"

#include "support/PgServer.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>
#include <functional>
#include <optional>

using e2e::HostRun;
using e2e::HostSandbox;
using testsupport::Store;

namespace {

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// The printed texts of the tree's "Expandir Todo" button, one per tree shown.
int expandAllShown(const HostRun& run)
{
    int shown = 0;
    for (const QString& line : run.out.split('\n')) {
        if (line.startsWith("TEXT ") && line.contains("Expandir Todo"))
            ++shown;
    }
    return shown;
}

// Whether one of the desk's statements waits for a lock now.
bool deskWaitsForALock(const testsupport::PgServer& server, const std::string& name)
{
    return server.value(name,
               "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
               " AND application_name = 'qurvo' AND wait_event_type = 'Lock'")
        != "0";
}

// Whether `session` still holds the table it locked.
bool holdsATableLock(testsupport::PgSession& session)
{
    return session.value("SELECT count(*) FROM pg_locks WHERE granted AND mode = 'AccessExclusiveLock'"
                         " AND locktype = 'relation' AND pid = pg_backend_pid()")
        == "1";
}

// A desk on a new database of `server` whose waits on it are an hour long,
// so that only the program's own end can end a wait; its demo users made.
void setUpPatientDesk(testsupport::PgServer& server, std::string& name, HostSandbox& desk)
{
    ASSERT_TRUE(server.running()) << server.error();
    name = server.newDatabase();
    ASSERT_FALSE(name.empty()) << server.error();
    desk.useDatabase(QString::fromStdString(server.conninfo(name)));
    ASSERT_TRUE(desk.writeSettings("db-wait = 3600\ndb-lock-wait = 3600\n"));
    ASSERT_EQ(desk.runScript("quit\n").exitCode, 0);
}

void expectClean(const HostRun& run)
{
    EXPECT_TRUE(run.finished) << run.dump();
    EXPECT_FALSE(run.crashed) << run.dump();
    EXPECT_EQ(run.exitCode, 0) << run.dump();
}

TEST(SharedServer, AnAnswerSavedThroughAltF12AtOneDeskHidesTheControlInTheNextTreeAtAnother)
{
    HostSandbox consultas(Store::Postgres);
    ASSERT_TRUE(consultas.valid()) << consultas.error();
    HostSandbox admin;
    admin.shareDatabaseOf(consultas);
    const QString saved = consultas.path("saved");

    // The first desk seeds the database, shows its tree, closes it and waits
    // for the other desk.
    auto first = consultas.startScript("login consultas\nwait tree\ntexts\nclose tree\nwait tree-ended\n"
                                       "wait file "
        + saved + "\nopen-tree\nwait tree\ntexts\nquit\n");
    ASSERT_TRUE(consultas.waitForOutput(*first, "STEP wait file")) << consultas.finish(*first).dump();

    // The second desk: Alt+F12 in the administrator's tree, "Expandir Todo"
    // hidden for the group CON.
    const HostRun second = admin.runScript(
        "login admin\nwait tree\nkey Alt+F12\nwait question\nanswer yes\n"
        "wait window Seguridad de la ventana\nfill 1 CON\nchoose ?Button7\nfill 2 1\n"
        "press Guardar\nclose Seguridad de la ventana\nquit\n");
    expectClean(second);
    EXPECT_EQ(second.count({ "CALL DOLKI:WAM045 controls=5 fields=0" }), 1u) << second.dump();
    // The desk that did not seed the database kept no passwords of its own.
    EXPECT_FALSE(QFile::exists(admin.path("share/qurvo")));

    ASSERT_TRUE(touch(saved));
    const HostRun firstRun = consultas.finish(*first);
    expectClean(firstRun);
    // The first tree showed the button; the one opened after the save, in
    // the same process, hides it.
    EXPECT_EQ(expandAllShown(firstRun), 1) << firstRun.out.toStdString();
    const auto answers = firstRun.lines({ "CALL DOLKI:LEERSCC", "control=\"?Button7\"", "group=\"CON\"[4]" });
    ASSERT_EQ(answers.size(), 2u) << firstRun.dump();
    // (the trace clips an answer's blanks and gives its length)
    EXPECT_TRUE(answers[0].ends_with("-> \"\"[2]")) << answers[0];
    EXPECT_TRUE(answers[1].ends_with("-> \"1\"[2]")) << answers[1];
    EXPECT_EQ(firstRun.count({ " START ", "QURVO:TREEAPP" }), 2u) << firstRun.dump();
}

// A server that stops under a running frame, or keeps it waiting (a table
// another session keeps locked, the desk's own backends stopped as a
// network that stops answering leaves them): the frame's next tree is
// refused as for a broken database, once the desk's wait is over (short
// here, through the settings file), and the error handler says why; the
// tree after it opens in the same process. The frame never gives up on a
// thread of its own.
TEST(SharedServer, AServerThatFailsUnderARunningFrameRefusesItsNextTreeAndTheOneAfterItOpens)
{
    struct Faults {
        testsupport::PgServer& server;
        const std::string& name;
        std::optional<testsupport::PgSession> locker;
        std::optional<testsupport::FrozenBackends> frozen;
    };
    struct Case {
        const char* fault;
        const char* settings; // of the desk's [host]
        std::function<void(Faults&)> begin, end;
        const char* says; // the error handler's message, after the question it could not answer
    };
    const Case cases[] = {
        { "the server stopped", "", [](Faults& f) { ASSERT_TRUE(f.server.stop()); },
            [](Faults& f) { ASSERT_TRUE(f.server.start()) << f.server.error(); },
            "ERROR code=13 .*No se pudo conectar con el servidor PostgreSQL" },
        { "another session keeps the rights locked", "db-lock-wait = 0.5\n",
            [](Faults& f) {
                f.locker.emplace(f.server, f.name);
                ASSERT_EQ(f.locker->sql("BEGIN; LOCK TABLE dolki_procedure_rights IN ACCESS EXCLUSIVE MODE"), "");
            },
            [](Faults& f) { f.locker.reset(); },
            "ERROR code=15 .*Qurvo:TreeApp: Otra sesión del servidor PostgreSQL .* \\(lock_timeout\\)" },
        { "the desk's backends stopped", "db-wait = 1\n",
            [](Faults& f) {
                f.frozen.emplace(f.server, f.name);
                ASSERT_GE(f.frozen->count(), 1u);
            },
            [](Faults& f) { f.frozen.reset(); },
            "ERROR code=15 .*Qurvo:TreeApp: El servidor PostgreSQL .* no respondió en 3 s; se cerró la conexión" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A server of the test's own, which it stops.
        testsupport::PgServer server;
        ASSERT_TRUE(server.running()) << server.error();
        const std::string name = server.newDatabase();
        ASSERT_FALSE(name.empty()) << server.error();
        Faults faults { server, name, {}, {} };
        HostSandbox desk;
        desk.useDatabase(QString::fromStdString(server.conninfo(name)));
        ASSERT_TRUE(desk.writeSettings(c.settings));
        const QString failing = desk.path("failing");
        const QString back = desk.path("back");

        // The error handler's message is answered; it says the cause, and
        // no second box says that the user has no access.
        auto frame = desk.startScript("login admin\nwait tree\nclose tree\nwait tree-ended\nwait file " + failing
            + "\nopen-tree\nwait question\nanswer ok\nwait tree-refused\n"
              "wait tree-ended\ntexts\nstatus\nwait file "
            + back + "\nopen-tree\nwait tree\nexpand\nrows\nquit\n");
        ASSERT_TRUE(desk.waitForOutput(*frame, "STEP wait file " + failing)) << desk.finish(*frame).dump();
        c.begin(faults);
        ASSERT_TRUE(touch(failing));
        ASSERT_TRUE(desk.waitForOutput(*frame, "STEP wait file " + back)) << desk.finish(*frame).dump();
        c.end(faults);
        ASSERT_TRUE(touch(back));
        const HostRun run = desk.finish(*frame);
        expectClean(run);

        // Three trees: the first open, the second refused as for a broken
        // database, the third open again in the same process.
        EXPECT_EQ(run.count({ " START ", "QURVO:TREEAPP" }), 3u) << run.dump();
        EXPECT_EQ(run.count({ "CALL DOLKI:O_VERIFI user=\"admin\"", "proc=\"Qurvo:TreeApp\" -> 1" }), 2u) << run.dump();
        EXPECT_EQ(run.count({ "CALL DOLKI:O_VERIFI user=\"admin\"", "proc=\"Qurvo:TreeApp\" -> 0" }), 1u) << run.dump();
        EXPECT_EQ(run.countMatching(c.says), 1u) << run.dump();
        EXPECT_TRUE(run.out.contains("ROW 3 Clientes")) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains("no tiene acceso")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QString::fromUtf8("STATUS El árbol no se abrió por un error")))
            << run.out.toStdString();
    }
}

// SIGTERM while the tree's thread waits for a lock another session holds,
// with the desk's waits at an hour: the wait is given up, the tree gets the
// least, and the frame ends in order at once, while the lock still stands.
TEST(SharedServer, SigtermEndsAFrameWhoseTreeWaitsForALockAtOnce)
{
    testsupport::PgServer server;
    std::string name;
    HostSandbox desk;
    ASSERT_NO_FATAL_FAILURE(setUpPatientDesk(server, name, desk));
    testsupport::PgSession rights(server, name);
    ASSERT_EQ(rights.sql("BEGIN; LOCK TABLE dolki_procedure_rights IN ACCESS EXCLUSIVE MODE"), "");

    auto host = desk.start({ "--password-file", desk.passwordsFile(), "--user", "admin" });
    ASSERT_TRUE(desk.waitForTrace(*host, R"(^\d+ START \d+ QURVO:TREEAPP)")) << desk.finish(*host).dump();
    ASSERT_TRUE(rttest::waitUntil([&] { return deskWaitsForALock(server, name); })) << desk.finish(*host).dump();
    ::kill(static_cast<pid_t>(host->processId()), SIGTERM);
    const HostRun run = desk.finish(*host);
    EXPECT_TRUE(holdsATableLock(rights)) << "the program ended only once the lock was gone";
    expectClean(run);
    EXPECT_EQ(run.count({ "CALL DOLKI:O_VERIFI user=\"admin\"", "proc=\"Qurvo:TreeApp\" -> 0" }), 1u) << run.dump();
    EXPECT_EQ(run.countMatching("ERROR code=15 .*Se dejó de esperar la respuesta del servidor PostgreSQL .*el programa "
                                "termina"),
        1u)
        << run.dump();
}

// On a real X server with a window manager, as a person sees it: the
// password typed and Enter pressed while another session keeps the users'
// table locked, with the desk's waits set to an hour, so that only the
// window's own answer can end the wait.
TEST(SharedServer, TheLoginWindowAnswersWhileTheUsersTableIsLockedAndTheProgramEndsAtOnce)
{
    e2e::XServer x;
    ASSERT_TRUE(x.valid()) << x.error().toStdString();
    ASSERT_TRUE(x.startWindowManager()) << x.error().toStdString();
    struct Case {
        const char* how;
        std::function<void(QProcess&)> leave;
    };
    const Case cases[] = {
        { "\"Salir\" (Alt+S)",
            [&](QProcess&) {
                x.run("xdotool", { "key", "alt+s" });
            } },
        { "SIGTERM", [](QProcess& host) { ::kill(static_cast<pid_t>(host.processId()), SIGTERM); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        testsupport::PgServer server;
        std::string name;
        HostSandbox desk;
        ASSERT_NO_FATAL_FAILURE(setUpPatientDesk(server, name, desk));
        desk.setEnvironment("QT_QPA_PLATFORM", "xcb");
        desk.setEnvironment("DISPLAY", x.display());
        desk.setEnvironment("WAYLAND_DISPLAY", "");
        desk.setEnvironment("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        auto host = desk.start({ "--user", "admin" });

        QString login;
        QDeadlineTimer guard(rttest::kPatienceMs);
        while (login.isEmpty() && !guard.hasExpired() && host->state() == QProcess::Running) {
            login = x.windowMatching("Entrar$");
            host->waitForFinished(50);
        }
        ASSERT_FALSE(login.isEmpty()) << desk.finish(*host).dump();
        testsupport::PgSession users(server, name);
        ASSERT_EQ(users.sql("BEGIN; LOCK TABLE dolki_users IN ACCESS EXCLUSIVE MODE"), "");

        x.run("xdotool", { "windowactivate", "--sync", login });
        x.run("xdotool", { "type", "--delay", "10", QString::fromStdString(desk.password("admin")) });
        x.run("xdotool", { "key", "Return" });
        ASSERT_TRUE(rttest::waitUntil([&] { return deskWaitsForALock(server, name); })) << desk.finish(*host).dump();

        // Drawn anew: the focus moves on to the next button.
        const QByteArray before = x.picture(login);
        ASSERT_FALSE(before.isEmpty());
        x.run("xdotool", { "key", "Tab" });
        EXPECT_TRUE(rttest::waitUntil([&] {
            const QByteArray now = x.picture(login);
            return !now.isEmpty() && now != before;
        })) << "the login window is not drawn while the account is read";

        c.leave(*host);
        const HostRun run = desk.finish(*host);
        EXPECT_TRUE(holdsATableLock(users)) << "the program ended only once the lock was gone";
        EXPECT_TRUE(run.finished) << run.dump();
        EXPECT_EQ(run.exitCode, 0) << run.dump();
        EXPECT_EQ(run.count({ "CALL DOLKI:LOGIN" }), 0u) << "nobody was logged in\n" << run.dump();
        EXPECT_EQ(run.count({ "QURVO:TREEAPP" }), 0u) << run.dump();
    }
}

}

namespace {

// The failed logins of a name are counted by the server, so that the
// failures at every desk add up: three at one desk and two at another lock
// the name, and the right password is then refused with the same text,
// while another user logs in.
TEST(SharedServer, FailedLoginsAtTwoDesksAddUpAndLockTheName)
{
    testsupport::PgServer& server = testsupport::sharedServer();
    ASSERT_TRUE(server.running()) << server.error();
    const std::string name = server.newDatabase();
    ASSERT_FALSE(name.empty()) << server.error();
    HostSandbox first;
    first.useDatabase(QString::fromStdString(server.conninfo(name)));
    HostSandbox second;
    second.shareDatabaseOf(first);
    const QString ready = first.path("ready");

    const QString three = "login consultas wrong\nexpect login-refused\n";
    auto desk = first.startScript("wait file " + ready + "\n" + three + three + three + "quit\n");
    ASSERT_TRUE(first.waitForOutput(*desk, "STEP wait file")) << first.finish(*desk).dump();
    // Refusals answer at once in this test.
    ASSERT_EQ(server.sql(name, "UPDATE dolki_settings SET value = '0' WHERE name = 'rechazo_espera_ms'"), "");
    ASSERT_TRUE(touch(ready));
    expectClean(first.finish(*desk));

    const HostRun other = second.runScript(
        three + three + "login consultas\nexpect login-refused\nlogin admin\nwait tree\nquit\n");
    expectClean(other);
    EXPECT_EQ(other.count({ "CALL DOLKI:LOGIN user=\"consultas\" -> 0" }), 3u) << other.dump();
    EXPECT_EQ(other.count({ "CALL DOLKI:LOGIN user=\"admin\" -> 1" }), 1u) << other.dump();
    EXPECT_EQ(
        server.value(name, "SELECT string_agg(outcome, ',' ORDER BY id) FROM dolki_logins WHERE name = 'consultas'"),
        "rechazado,rechazado,rechazado,rechazado,rechazado,bloqueado");
    EXPECT_EQ(server.value(name, "SELECT count(DISTINCT desk) FROM dolki_logins"), "1") << "one machine, two desks";
}

}
