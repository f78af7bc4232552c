// A desk handed on without quitting, in a real qurvo-host process with a
// scripted session: "Cerrar sesión" with a procedure window open (asked
// first; "no" closes nothing), the next person's own tree and rights with
// nothing of the last one's left, on the server too; the idle log-off; and
// Ctrl+Q asking while a procedure window is open. Read from the trace.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <QFile>

using e2e::HostRun;
using e2e::HostSandbox;

namespace {

// The run ended in order: every started thread ended before the
// launcher's Kill, which came once, at the end.
void expectEndedInOrder(const HostRun& run)
{
    EXPECT_TRUE(run.finished) << run.dump();
    EXPECT_FALSE(run.crashed) << run.dump();
    EXPECT_EQ(run.exitCode, 0) << run.dump();
    const long kill = run.indexOf("^1 CALL QURVO:KILL$");
    EXPECT_EQ(run.count({ "CALL QURVO:KILL" }), 1u) << run.dump();
    for (const auto& [thread, end] : run.threadEnds())
        EXPECT_TRUE(end >= 0 && end < kill) << "thread " << thread << "\n" << run.dump();
}

// The log-off of `user` came once, after every thread started before it had
// ended, and before the launcher's Kill; its index in the trace.
long expectLoggedOffInOrder(const HostRun& run, const std::string& user)
{
    const long logOff = run.find({ "1 CALL DOLKI:LOGOFF user=\"" + user + "\"" });
    EXPECT_GE(logOff, 0) << run.dump();
    EXPECT_EQ(run.count({ "CALL DOLKI:LOGOFF user=\"" + user + "\"" }), 1u) << run.dump();
    const auto ended = run.threadEnds(logOff);
    EXPECT_FALSE(ended.empty()) << run.dump();
    for (const auto& [thread, end] : ended)
        EXPECT_TRUE(end >= 0 && end < logOff) << "thread " << thread << " still ran at the log-off\n" << run.dump();
    EXPECT_GT(run.find({ "CALL QURVO:KILL" }), logOff) << "the launcher's Kill is the program's end\n" << run.dump();
    return logOff;
}

std::string serverSessionsOf(const HostSandbox& box, const std::string& user, const char* ended)
{
    return box.value("SELECT count(*) FROM dolki_sessions WHERE user_name = '" + user + "' AND " + ended);
}

class Sessions : public ::testing::TestWithParam<testsupport::Store> { };

TEST_P(Sessions, LogOffWithAProcedureOpenThenConsultasGetsTheirOwnTreeAndNothingOfAdmin)
{
    HostSandbox box(GetParam());
    ASSERT_TRUE(box.valid()) << box.error();
    const QString go = box.path("go");
    auto process = box.startScript("login admin\nwait tree\nexpand\nlaunch Propuestas\nwait windows 2\n"
                                   // Asked first; "no" leaves both windows open, and asks again.
                                   "logoff\nwait question\n"
                                   "expect question Hay procedimientos abiertos: sus ventanas se cerrarán. "
                                   "¿Cerrar la sesión?\n"
                                   "answer no\nwait windows 2\nlogoff\nwait question\nanswer yes\n"
                                   "wait logged-off\nwait file "
        + go
        + "\n"
          "login consultas\nwait tree\nexpand\nrows\n"
          "key Alt+F12\nwait question\nanswer yes\n"
          "wait status Alt+F12: el usuario no tiene permiso\nquit\n");
    ASSERT_TRUE(box.waitForOutput(*process, "LOGGED-OFF"));
    if (GetParam() == testsupport::Store::Postgres) {
        // Admin's session on the server ended with the log-off: its token serves nobody.
        EXPECT_EQ(serverSessionsOf(box, "admin", "NOT ended"), "0");
        EXPECT_EQ(serverSessionsOf(box, "admin", "ended"), "1");
    }
    {
        QFile sign(go);
        ASSERT_TRUE(sign.open(QIODevice::WriteOnly));
    }
    const HostRun run = box.finish(*process);
    expectEndedInOrder(run);
    const long logOff = expectLoggedOffInOrder(run, "admin");
    EXPECT_GE(run.find({ " START ", "KESUF:SLCPPT" }), 0) << run.dump();
    EXPECT_EQ(run.count({ "CALL QURVO:TREEAPP" }), 2u) << "a tree for each" << run.dump();
    const long second = run.find({ "1 CALL DOLKI:LOGIN user=\"consultas\" -> 1" });
    EXPECT_GT(second, logOff) << run.dump();

    // Nothing after the log-off asks about admin or admin's group.
    for (long i = logOff + 1; i < static_cast<long>(run.trace.size()); ++i) {
        EXPECT_EQ(run.trace[i].find("\"admin\""), std::string::npos) << run.trace[i];
        EXPECT_EQ(run.trace[i].find("\"ADM\""), std::string::npos) << run.trace[i];
    }
    EXPECT_GT(run.find({ "CALL DOLKI:O_VERIFI user=\"consultas\"", "proc=\"ZEP:SLCEMP\"", "-> 1" }, second), 0);
    EXPECT_GT(run.find({ "CALL DOLKI:LEERSCC", "group=\"CON\"" }, second), 0);
    // The filtered tree, and Alt+F12 refused.
    EXPECT_TRUE(run.out.contains("ROWS 10\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("ROW 3 Empleados\n")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("ROW 3 Documentación\n")) << run.out.toStdString();
    EXPECT_GT(run.find({ "CALL DOLKI:O_VERIFI user=\"consultas\"", "proc=\"WAM045\" -> 0" }, second), 0);
    EXPECT_EQ(run.count({ "CALL DOLKI:WAM045" }), 0u) << run.dump();
    // The program's end ended consultas' session too, before the launcher's Kill.
    const long last = run.find({ "1 CALL DOLKI:LOGOFF user=\"consultas\"" }, second);
    EXPECT_GT(last, second) << run.dump();
    EXPECT_GT(run.find({ "CALL QURVO:KILL" }, last), last) << run.dump();
    if (GetParam() == testsupport::Store::Postgres) {
        EXPECT_EQ(serverSessionsOf(box, "consultas", "NOT ended"), "0");
    }
}

// No key and no mouse for the idle time: the session closes by itself, and
// the login window is back.
TEST_P(Sessions, TheIdleTimeClosesTheSession)
{
    HostSandbox box(GetParam());
    ASSERT_TRUE(box.valid()) << box.error();
    ASSERT_TRUE(box.writeSettings("idle-logoff = 0.5\n"));
    const HostRun run = box.runScript("login admin\nwait logged-off\nquit\n");
    expectEndedInOrder(run);
    expectLoggedOffInOrder(run, "admin");
    EXPECT_TRUE(run.out.contains("LOGGED-OFF")) << run.out.toStdString();
    if (GetParam() == testsupport::Store::Postgres) {
        EXPECT_EQ(serverSessionsOf(box, "admin", "NOT ended"), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, Sessions, testsupport::kBothStores, testsupport::storeName);

// "Salir" asks while a procedure window is open: "no" closes nothing, "yes"
// ends the program in order, without a log-off.
TEST(SessionsQuit, CtrlQAsksWhileAProcedureWindowIsOpen)
{
    HostSandbox box;
    const HostRun run = box.runScript("login admin\nwait tree\nexpand\nlaunch Propuestas\nwait windows 2\n"
                                      "frame-key Ctrl+Q\nwait question\nexpect question ¿Salir del programa?\n"
                                      "answer no\nwait windows 2\nexpect logged-in\n"
                                      "frame-key Ctrl+Q\nwait question\nanswer yes\n");
    expectEndedInOrder(run);
    EXPECT_GE(run.find({ " START ", "KESUF:SLCPPT" }), 0) << run.dump();
    // The end ends the person's session too, once.
    EXPECT_EQ(run.count({ "1 CALL DOLKI:LOGOFF user=\"admin\"" }), 1u) << run.dump();
    EXPECT_EQ(run.out.count("STEP wait question"), 2) << run.out.toStdString();
}

}
