// Two desks of one office, two qurvo-host processes on one database of the
// test's PostgreSQL server: an answer saved through Alt+F12 in one frame
// shapes the tree that the other frame opens next, without the other
// restarting; and a server that stops under a running frame refuses that
// frame's next tree, which opens again once the server is back.

#include "HostProcess.h"

#include "support/PgServer.h"

#include <gtest/gtest.h>

#include <QFile>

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

TEST(SharedServer, AServerStoppedUnderARunningFrameRefusesItsNextTreeUntilItIsBack)
{
    // A server of the test's own, which it stops.
    testsupport::PgServer server;
    ASSERT_TRUE(server.running()) << server.error();
    const std::string name = server.newDatabase();
    ASSERT_FALSE(name.empty()) << server.error();
    HostSandbox desk;
    desk.useDatabase(QString::fromStdString(server.conninfo(name)));
    const QString stopped = desk.path("stopped");
    const QString back = desk.path("back");

    // The error handler's message and the frame's refusal are answered.
    auto frame = desk.startScript("login admin\nwait tree\nclose tree\nwait tree-ended\nwait file " + stopped
        + "\nopen-tree\nwait question\nanswer ok\nwait tree-refused\nwait question\nanswer ok\nwait tree-ended\n"
          "wait file "
        + back + "\nopen-tree\nwait tree\nexpand\nrows\nquit\n");
    ASSERT_TRUE(desk.waitForOutput(*frame, "STEP wait file " + stopped)) << desk.finish(*frame).dump();
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(touch(stopped));
    ASSERT_TRUE(desk.waitForOutput(*frame, "STEP wait file " + back)) << desk.finish(*frame).dump();
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(touch(back));
    const HostRun run = desk.finish(*frame);
    expectClean(run);

    // Three trees: the first open, the second refused as for a broken
    // database, the third open again in the same process.
    EXPECT_EQ(run.count({ " START ", "QURVO:TREEAPP" }), 3u) << run.dump();
    EXPECT_EQ(run.count({ "CALL DOLKI:O_VERIFI user=\"admin\"", "proc=\"Qurvo:TreeApp\" -> 1" }), 2u) << run.dump();
    EXPECT_EQ(run.count({ "CALL DOLKI:O_VERIFI user=\"admin\"", "proc=\"Qurvo:TreeApp\" -> 0" }), 1u) << run.dump();
    EXPECT_EQ(run.countMatching("ERROR code=13 .*No se pudo conectar con el servidor PostgreSQL"), 1u) << run.dump();
    EXPECT_TRUE(run.out.contains("ROW 3 Clientes")) << run.out.toStdString();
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
