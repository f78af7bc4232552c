// A server that keeps a running frame waiting: a table that another session
// keeps locked, the desk's own backend stopped. A tree opened meanwhile is
// refused once the desk's wait (short here, through the settings file) is
// over, the error handler says why, and the next tree opens; the frame
// never gives up on a thread of its own. And a person logging in while the
// users' table is locked finds the login window answering on a real X
// server: it is drawn anew, "Salir" leaves, and SIGTERM ends the program,
// all while the lock still stands.

#include "HostProcess.h"
#include "XServer.h"

#include "support/PgServer.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>
#include <memory>

using e2e::HostRun;
using e2e::HostSandbox;

namespace {

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// A desk on `server`'s database `name`, as its first, with `settings` in its
// settings file's [host] section.
void setUpDesk(HostSandbox& desk, const testsupport::PgServer& server, const std::string& name, const char* settings)
{
    desk.useDatabase(QString::fromStdString(server.conninfo(name)));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(desk.settingsFile()).path()));
    QFile file(desk.settingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("[host]\n") + settings);
}

// Whether one of the desk's statements waits for a lock now.
bool deskWaitsForALock(const testsupport::PgServer& server, const std::string& name)
{
    return server.value(name,
               "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
               " AND application_name = 'qurvo' AND wait_event_type = 'Lock'")
        != "0";
}

// A fault of the server's, begun and ended by the test.
class Fault {
public:
    virtual ~Fault() = default;
    virtual void end() = 0;
};

class LockedTable : public Fault {
public:
    LockedTable(const testsupport::PgServer& server, const std::string& name, const std::string& table)
        : m_session(server, name)
    {
        m_said = m_session.sql("BEGIN; LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE");
    }
    ~LockedTable() override { end(); }
    void end() override { m_session.sql("ROLLBACK"); }
    // "" when the lock is held.
    const std::string& said() const { return m_said; }
    // Whether the session still holds it.
    bool holding()
    {
        return m_session.value("SELECT count(*) FROM pg_locks WHERE granted AND mode = 'AccessExclusiveLock'"
                               " AND locktype = 'relation' AND pid = pg_backend_pid()")
            == "1";
    }

private:
    testsupport::PgSession m_session;
    std::string m_said;
};

class StoppedBackends : public Fault {
public:
    StoppedBackends(const testsupport::PgServer& server, const std::string& name)
        : m_frozen(server, name)
    {
    }
    void end() override { m_frozen.thaw(); }
    std::size_t count() const { return m_frozen.count(); }

private:
    testsupport::FrozenBackends m_frozen;
};

TEST(ServerWait, ATreeOpenedWhileTheServerKeepsTheDeskWaitingIsRefusedInTimeAndTheNextOneOpens)
{
    struct Case {
        const char* fault;
        const char* settings;
        std::function<std::unique_ptr<Fault>(const testsupport::PgServer&, const std::string&)> begin;
        const char* says; // in the error handler's message
    };
    const Case cases[] = {
        { "another session keeps the rights locked", "db-lock-wait = 0.5\n",
            [](const testsupport::PgServer& server, const std::string& name) -> std::unique_ptr<Fault> {
                auto locked = std::make_unique<LockedTable>(server, name, "dolki_procedure_rights");
                EXPECT_EQ(locked->said(), "");
                return locked;
            },
            "Otra sesión del servidor PostgreSQL .* \\(lock_timeout\\)" },
        { "the desk's backends stopped", "db-wait = 1\n",
            [](const testsupport::PgServer& server, const std::string& name) -> std::unique_ptr<Fault> {
                auto stopped = std::make_unique<StoppedBackends>(server, name);
                EXPECT_GE(stopped->count(), 1u);
                return stopped;
            },
            "El servidor PostgreSQL .* no respondió en 3 s; se cerró la conexión" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        testsupport::PgServer server;
        ASSERT_TRUE(server.running()) << server.error();
        const std::string name = server.newDatabase();
        ASSERT_FALSE(name.empty()) << server.error();
        HostSandbox desk;
        setUpDesk(desk, server, name, c.settings);
        const QString faulty = desk.path("faulty");
        const QString back = desk.path("back");

        // The error handler's message and the frame's refusal are answered.
        auto frame = desk.startScript("login admin\nwait tree\nclose tree\nwait tree-ended\nwait file " + faulty
            + "\nopen-tree\nwait question\nanswer ok\nwait tree-refused\nwait question\nanswer ok\n"
              "wait tree-ended\nwait file "
            + back + "\nopen-tree\nwait tree\nexpand\nrows\nquit\n");
        ASSERT_TRUE(desk.waitForOutput(*frame, "STEP wait file " + faulty)) << desk.finish(*frame).dump();
        auto fault = c.begin(server, name);
        ASSERT_TRUE(touch(faulty));
        ASSERT_TRUE(desk.waitForOutput(*frame, "STEP wait file " + back)) << desk.finish(*frame).dump();
        fault->end();
        ASSERT_TRUE(touch(back));
        const HostRun run = desk.finish(*frame);
        EXPECT_TRUE(run.finished) << run.dump();
        EXPECT_EQ(run.exitCode, 0) << run.dump();

        // Three trees: the first open, the second refused as the least, the
        // third open again in the same process.
        EXPECT_EQ(run.count({ " START ", "QURVO:TREEAPP" }), 3u) << run.dump();
        EXPECT_EQ(run.count({ "CALL DOLKI:O_VERIFI user=\"admin\"", "proc=\"Qurvo:TreeApp\" -> 1" }), 2u) << run.dump();
        EXPECT_EQ(run.count({ "CALL DOLKI:O_VERIFI user=\"admin\"", "proc=\"Qurvo:TreeApp\" -> 0" }), 1u) << run.dump();
        EXPECT_EQ(run.countMatching(std::string("ERROR code=15 .*No se pudo comprobar si admin puede usar "
                                                "Qurvo:TreeApp: ")
                      + c.says),
            1u)
            << run.dump();
        EXPECT_TRUE(run.out.contains("ROW 3 Clientes")) << run.out.toStdString();
    }
}

// On a real X server with a window manager, as a person sees it: the
// password typed and Enter pressed while another session keeps the users'
// table locked, with the desk's waits set to an hour, so that only the
// window's own answer can end the wait.
TEST(ServerWait, TheLoginWindowAnswersWhileTheUsersTableIsLockedAndTheProgramEndsAtOnce)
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
        ASSERT_TRUE(server.running()) << server.error();
        const std::string name = server.newDatabase();
        ASSERT_FALSE(name.empty()) << server.error();
        HostSandbox desk;
        setUpDesk(desk, server, name, "db-wait = 3600\ndb-lock-wait = 3600\n");
        ASSERT_EQ(desk.runScript("quit\n").exitCode, 0); // the demo users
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
        LockedTable users(server, name, "dolki_users");
        ASSERT_EQ(users.said(), "");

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
        EXPECT_TRUE(users.holding()) << "the program ended only once the lock was gone";
        EXPECT_TRUE(run.finished) << run.dump();
        EXPECT_EQ(run.exitCode, 0) << run.dump();
        EXPECT_EQ(run.count({ "CALL DOLKI:LOGIN" }), 0u) << "nobody was logged in\n" << run.dump();
        EXPECT_EQ(run.count({ "QURVO:TREEAPP" }), 0u) << run.dump();
    }
}

}
