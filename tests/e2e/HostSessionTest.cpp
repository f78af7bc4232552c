// Whole sessions of qurvo-host, each in its own process with a fresh
// database: who logs in, what the tree shows them, launches with and
// without the hide-tree option, the tree coming back, and the end of the
// session with windows still open. Everything is read from the trace.

#include "HostProcess.h"

#include "support/Pattern.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <csignal>

#include <sys/stat.h>

#include <array>
#include <set>

using e2e::HostRun;
using e2e::HostSandbox;

namespace {

QStringList outputLines(const HostRun& run, const QString& prefix)
{
    QStringList found;
    for (const QString& line : run.out.split('\n')) {
        if (line.startsWith(prefix))
            found.push_back(line.trimmed());
    }
    return found;
}

// The thread that `thread` started for `procedure`, as the trace numbers it;
// empty when none.
std::string startedBy(const HostRun& run, const std::string& thread, const std::string& procedure)
{
    return run.capture("^" + thread + R"( START (\d+) )" + procedure);
}

// The thread the host started the tree on, empty when none.
std::string treeThread(const HostRun& run) { return startedBy(run, "1", "QURVO:TREEAPP"); }

// Every thread that START made has its END line, and the launcher's Kill
// comes once, after the last of them.
void expectOrderlyEnd(const HostRun& run)
{
    EXPECT_TRUE(run.finished) << run.dump();
    EXPECT_FALSE(run.crashed) << run.dump();
    EXPECT_EQ(run.exitCode, 0) << run.dump();
    const testsupport::Pattern start(R"(^\d+ START (\d+) )");
    long lastEnd = -1;
    for (const auto& line : run.trace) {
        const std::string started = start.capture(line);
        if (started.empty())
            continue;
        const long end = run.indexOf("^" + started + " END$");
        EXPECT_GE(end, 0) << "thread " << started << " never ended\n" << run.dump();
        lastEnd = std::max(lastEnd, end);
    }
    EXPECT_EQ(run.count({ "CALL QURVO:KILL" }), 1u) << run.dump();
    EXPECT_EQ(run.count({ "CALL RAXO:KILL" }), 1u) << run.dump();
    EXPECT_GT(run.indexOf("^1 CALL QURVO:KILL"), lastEnd) << run.dump();
}

struct DemoUser {
    const char* user;
    bool opensTree;
    std::vector<QString> rows; // "ROW <depth> <text>", empty when refused
};

const std::vector<QString> kFullTree { "ROW 1 Sistema de Documentación", "ROW 2 Procesos", "ROW 3 Documentación",
    "ROW 3 Asistente para Ayudas", "ROW 2 Consultas", "ROW 3 Propuestas", "ROW 3 Aplicaciones", "ROW 3 Modificaciones",
    "ROW 3 Actualizaciones", "ROW 3 Empleados", "ROW 2 Registro", "ROW 3 Aplicaciones", "ROW 3 Clientes",
    "ROW 3 Funcionarios", "ROW 3 Propuestas", "ROW 2 Administración", "ROW 3 Instalación de Archivos",
    "ROW 3 Variables Generales de Usuario" };

const std::vector<QString> kConsultasTree { "ROW 1 Sistema de Documentación", "ROW 2 Procesos", "ROW 2 Consultas",
    "ROW 3 Propuestas", "ROW 3 Aplicaciones", "ROW 3 Modificaciones", "ROW 3 Actualizaciones", "ROW 3 Empleados",
    "ROW 2 Registro", "ROW 2 Administración" };

// Login, the filtered tree and the Alt+F12 question, on either store.
class HostSessionStores : public ::testing::TestWithParam<testsupport::Store> { };

TEST_P(HostSessionStores, EachDemoUserGetsTheirOwnTree)
{
    const std::array<DemoUser, 3> users { {
        { "admin", true, kFullTree },
        { "consultas", true, kConsultasTree },
        { "invitado", false, {} },
    } };
    for (const DemoUser& u : users) {
        SCOPED_TRACE(u.user);
        HostSandbox box(GetParam());
        ASSERT_TRUE(box.valid()) << box.error();
        const QString user = u.user;
        const QString steps = u.opensTree ? "login " + user + "\nwait tree\nexpand\nrows\nstatus\nquit\n"
                                          // A refusal is said in a message box over the frame, which the
                                          // user answers.
                                          : "login " + user
                + "\nwait tree-refused\nwait question\n"
                  "expect question El árbol del Sistema de Documentación no se abrió: el usuario "
                + user + " no tiene acceso a él.\nanswer ok\nstatus\nquit\n";
        const HostRun run = box.runScript(steps);
        expectOrderlyEnd(run);
        EXPECT_EQ(run.count({ std::string("1 CALL DOLKI:LOGIN user=\"") + u.user + "\" -> 1" }), 1u) << run.dump();

        const std::string tree = treeThread(run);
        ASSERT_FALSE(tree.empty()) << run.dump();
        const std::string notify1 = "^" + tree + " NOTIFY 1 to=1 param=0$";
        if (u.opensTree) {
            EXPECT_EQ(run.countMatching(notify1), 1u) << run.dump();
            const QStringList rows = outputLines(run, "ROW ");
            EXPECT_EQ(std::vector<QString>(rows.begin(), rows.end()), u.rows) << run.out.toStdString();
            EXPECT_EQ(outputLines(run, "STATUS "), QStringList { "STATUS Árbol abierto" }) << run.out.toStdString();
        } else {
            EXPECT_EQ(run.countMatching(notify1), 0u) << run.dump();
            EXPECT_EQ(run.countMatching(R"(^\d+ NOTIFY)"), 0u) << run.dump();
            EXPECT_EQ(
                outputLines(run, "STATUS "), QStringList { "STATUS El árbol no se abrió: el usuario no tiene acceso" })
                << run.out.toStdString();
        }
    }
}

TEST_P(HostSessionStores, AWrongPasswordIsRefusedAndStaysOnTheLogin)
{
    HostSandbox box(GetParam());
    ASSERT_TRUE(box.valid()) << box.error();
    const HostRun run = box.runScript(
        "login admin wrong\nexpect login-refused\nlogin consultas\nexpect logged-in\nquit\n");
    expectOrderlyEnd(run);
    EXPECT_EQ(run.count({ "1 CALL DOLKI:LOGIN user=\"admin\" -> 0" }), 1u) << run.dump();
    EXPECT_EQ(run.count({ "1 CALL DOLKI:LOGIN user=\"consultas\" -> 1" }), 1u) << run.dump();
    EXPECT_TRUE(run.out.contains("LOGIN refused admin: ")) << run.out.toStdString();
    // Only the accepted log-in opened a tree.
    EXPECT_EQ(run.count({ " START ", "QURVO:TREEAPP" }), 1u) << run.dump();

    // The run that created the database told the generated passwords once,
    // on stderr; after that no password appears anywhere the program writes.
    const HostRun again = box.runScript("login admin wrong\nexpect login-refused\nlogin admin\nquit\n");
    expectOrderlyEnd(again);
    EXPECT_EQ(again.count({ "1 CALL DOLKI:LOGIN user=\"admin\" -> 0" }), 1u) << again.dump();
    EXPECT_EQ(again.count({ "1 CALL DOLKI:LOGIN user=\"admin\" -> 1" }), 1u) << again.dump();
    for (const char* user : { "admin", "consultas", "invitado" }) {
        const std::string password = box.password(user);
        ASSERT_FALSE(password.empty()) << user;
        for (const HostRun* r : { &run, &again }) {
            for (const auto& line : r->trace)
                EXPECT_EQ(line.find(password), std::string::npos) << user << ": " << line;
            EXPECT_FALSE(r->out.contains(QString::fromStdString(password))) << user;
        }
        EXPECT_FALSE(again.err.contains(QString::fromStdString(password))) << user;
    }
}

TEST(HostSession, WithHideTreeTheTreeHidesAndComesBackWhenTheLaunchedWindowCloses)
{
    HostSandbox box;
    const HostRun run = box.runScript(
        "login admin\nwait tree\nexpand\nlaunch Clientes\nwait hidden\n"
        "wait window WIFTA:BrwPRO\nstatus\nclose WIFTA:BrwPRO\nwait shown\nstatus\nquit\n",
        { "--hide-tree", "1" });
    expectOrderlyEnd(run);
    const std::string tree = treeThread(run);
    ASSERT_FALSE(tree.empty()) << run.dump();
    const std::string launched = startedBy(run, tree, "WIFTA:BRWPRO");
    ASSERT_FALSE(launched.empty()) << run.dump();

    const long hidden = run.indexOf("^" + tree + " NOTIFY 2 to=1 param=" + launched + "$");
    const long ended = run.indexOf("^" + launched + " END$");
    const long shown = run.indexOf("^1 POST 99999 control=0 to=" + tree + "$");
    ASSERT_GE(hidden, 0) << run.dump();
    ASSERT_GE(ended, 0) << run.dump();
    ASSERT_GE(shown, 0) << run.dump();
    EXPECT_LT(hidden, ended) << run.dump();
    EXPECT_LT(ended, shown) << run.dump();
    EXPECT_EQ(run.countMatching("^1 POST 99999 "), 1u) << run.dump();

    const QStringList status = outputLines(run, "STATUS ");
    ASSERT_EQ(status.size(), 2) << run.out.toStdString();
    EXPECT_EQ(status[0], "STATUS Árbol oculto hasta que termine el procedimiento");
    EXPECT_EQ(status[1], "STATUS El procedimiento terminó; árbol mostrado");
}

// The hide button after a launched procedure has ended: the tree stays
// hidden until the user asks for it, with the hide-tree option on or off.
TEST(HostSession, TheHideButtonAfterALaunchThatEndedHidesUntilTheUserAsks)
{
    struct Case {
        const char* hideTree;
        // How the script knows the tree has handled the launch: the window
        // appearing is not enough, its thread may run before the tree's.
        const char* launched;
        const char* untilClosed; // how the script waits for the launched window to go
    };
    for (const Case& c : { Case { "1", "wait hidden", "wait shown" }, Case { "0", "", "wait closed WIFTA:BrwPRO" } }) {
        SCOPED_TRACE(std::string("--hide-tree ") + c.hideTree);
        HostSandbox box;
        const HostRun run = box.runScript(
            QString("login admin\nwait tree\nexpand\nlaunch Clientes\nwait window WIFTA:BrwPRO\n%1\n"
                    "close WIFTA:BrwPRO\n%2\nhide\nwait hidden\nstatus\nshow-tree\nwait shown\nquit\n")
                .arg(c.launched, c.untilClosed),
            { "--hide-tree", c.hideTree });
        expectOrderlyEnd(run);
        const std::string tree = treeThread(run);
        const std::string launched = startedBy(run, tree, "WIFTA:BRWPRO");
        ASSERT_FALSE(launched.empty()) << run.dump();
        const long ended = run.indexOf("^" + launched + " END$");
        // The hide button's notice names the ended procedure...
        const long pressed = run.indexOf("^" + tree + " NOTIFY 2 to=1 param=" + launched + "$", ended);
        ASSERT_GT(pressed, ended) << run.dump();
        // ...and only the user's "Mostrar árbol" shows the tree again.
        const bool hiddenAtLaunch = std::string(c.hideTree) == "1";
        EXPECT_EQ(run.countMatching("^1 POST 99999 "), hiddenAtLaunch ? 2u : 1u) << run.dump();
        const long shown = run.indexOf("^1 POST 99999 control=0 to=" + tree + "$", pressed);
        EXPECT_GT(shown, pressed) << run.dump();
        EXPECT_EQ(
            outputLines(run, "STATUS "), QStringList { "STATUS Árbol oculto; «Mostrar árbol» lo vuelve a mostrar" })
            << run.out.toStdString();
    }
}

// The hide button while a launched procedure runs: the tree comes back
// when it ends, with the hide-tree option off too.
TEST(HostSession, TheHideButtonWhileALaunchRunsHidesUntilItEnds)
{
    HostSandbox box;
    const HostRun run = box.runScript("login admin\nwait tree\nexpand\nlaunch Clientes\nwait window WIFTA:BrwPRO\n"
                                      "hide\nwait hidden\nclose WIFTA:BrwPRO\nwait shown\nquit\n",
        { "--hide-tree", "0" });
    expectOrderlyEnd(run);
    const std::string tree = treeThread(run);
    const std::string launched = startedBy(run, tree, "WIFTA:BRWPRO");
    ASSERT_FALSE(launched.empty()) << run.dump();
    const long pressed = run.indexOf("^" + tree + " NOTIFY 2 to=1 param=" + launched + "$");
    const long ended = run.indexOf("^" + launched + " END$");
    const long shown = run.indexOf("^1 POST 99999 control=0 to=" + tree + "$");
    ASSERT_GE(pressed, 0) << run.dump();
    EXPECT_GT(ended, pressed) << run.dump();
    EXPECT_GT(shown, ended) << run.dump();
    EXPECT_EQ(run.countMatching("^1 POST 99999 "), 1u) << run.dump();
}

// The tree window has no status line: its controls' status texts show in
// the frame's while the focus is on them.
TEST(HostSession, TheSearchFieldsStatusTextShowsInTheFrame)
{
    // While the search field has the focus the frame's status line shows its
    // status text, "Buscar", and nothing else: a script that expects it runs
    // to its end; one that expects another text stops there and says what
    // the line showed.
    HostSandbox box;
    const HostRun shown = box.runScript(
        "login admin\nwait tree\nfind propuestas\nexpect control-status Buscar\nquit\n");
    expectOrderlyEnd(shown);
    const HostRun other = box.runScript(
        "login admin\nwait tree\nfind propuestas\nexpect control-status Exactamente\nquit\n");
    EXPECT_EQ(other.exitCode, 4) << other.dump();
    EXPECT_TRUE(
        other.err.contains("script line 4 \"expect control-status Exactamente\": the status line shows \"Buscar\", "
                           "not \"Exactamente\""))
        << other.dump();
}

// A text that two rows share launches the first of them as the list shows
// them: "Propuestas" under "Consultas", not the one under "Registro".
TEST(HostSession, ALaunchTakesTheFirstRowWithItsText)
{
    HostSandbox box;
    const HostRun run = box.runScript("login admin\nwait tree\nexpand\nlaunch Propuestas\nwait window KESUF:SlcPPT\n"
                                      "close KESUF:SlcPPT\nwait closed KESUF:SlcPPT\nquit\n",
        { "--hide-tree", "0" });
    expectOrderlyEnd(run);
    const std::string tree = treeThread(run);
    EXPECT_FALSE(startedBy(run, tree, "KESUF:SLCPPT").empty()) << run.dump();
    EXPECT_TRUE(startedBy(run, tree, "KESUF:BRWPPT").empty()) << run.dump();
}

// Two desks side by side on one screen (make run-shared names them) say in
// their frames' titles which is which; a desk without a name keeps the title.
TEST(HostSession, ANamedDeskSaysItsNameInTheFramesTitle)
{
    const QString title = QString::fromUtf8("TEXT Sistema de Documentación — admin (SISDOC)");
    for (const char* desk : { "Puesto 2", "" }) {
        SCOPED_TRACE(desk);
        HostSandbox box;
        box.setEnvironment("QURVO_DESK", desk);
        const HostRun run = box.runScript("login admin\nwait tree\ntexts\nquit\n");
        expectOrderlyEnd(run);
        const QString wanted = *desk ? title + QString::fromUtf8(" — ") + desk : title;
        EXPECT_TRUE(run.out.split('\n').contains(wanted)) << run.out.toStdString();
    }
}

// The database removed under a running frame: the tree opened then says
// the cause once, in the error handler's message, and no second box says
// that the user has no access.
TEST(HostSession, ATreeThatCannotOpenForAnErrorSaysTheCauseOnce)
{
    HostSandbox box;
    ASSERT_EQ(box.runScript("quit\n").exitCode, 0) << "the database made";
    const QString sign = box.path("gone");
    auto host = box.startScript("login admin\nwait tree\nclose tree\nwait tree-ended\nwait file " + sign
        + "\nopen-tree\nwait question\ntexts\nanswer ok\nwait tree-refused\ntexts\nstatus\nquit\n");
    ASSERT_TRUE(box.waitForOutput(*host, "STEP wait file")) << box.finish(*host).dump();
    ASSERT_TRUE(QFile::remove(box.database()));
    QFile touched(sign);
    ASSERT_TRUE(touched.open(QIODevice::WriteOnly));
    touched.close();
    const HostRun run = box.finish(*host);
    EXPECT_EQ(run.exitCode, 0) << run.dump();
    EXPECT_EQ(run.out.count("ha desaparecido"), 1) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("no tiene acceso")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("STATUS El árbol no se abrió por un error")))
        << run.out.toStdString();
    EXPECT_FALSE(QFile::exists(box.database())) << "no new database made in its place";
}

// Alt+F12 refused for lack of the right: the window's code opens nothing,
// as ever, and the frame's status line says why.
TEST(HostSession, AltF12RefusedForLackOfTheRightIsSaidInTheStatusLine)
{
    HostSandbox box;
    const HostRun run = box.runScript("login consultas\nwait tree\nkey Alt+F12\nwait question\nanswer yes\n"
                                      "wait status Alt+F12\nstatus\nquit\n");
    expectOrderlyEnd(run);
    EXPECT_TRUE(run.out.contains(
        QString::fromUtf8("STATUS Alt+F12: el usuario no tiene permiso para definir la seguridad de la ventana")))
        << run.out.toStdString();
    EXPECT_EQ(run.count({ "CALL DOLKI:O_VERIFI user=\"consultas\"", "proc=\"WAM045\"", "-> 0" }), 1u) << run.dump();
    EXPECT_EQ(run.count({ "CALL DOLKI:WAM045" }), 0u) << run.dump();
}

TEST(HostSession, WithoutHideTreeTheTreeStaysAndNothingIsPosted)
{
    HostSandbox box;
    const HostRun run = box.runScript("login admin\nwait tree\nexpand\nlaunch Clientes\nwait window WIFTA:BrwPRO\n"
                                      "close WIFTA:BrwPRO\nwait closed WIFTA:BrwPRO\nwait shown\nquit\n",
        { "--hide-tree", "0" });
    expectOrderlyEnd(run);
    const std::string tree = treeThread(run);
    const std::string launched = startedBy(run, tree, "WIFTA:BRWPRO");
    ASSERT_FALSE(launched.empty()) << run.dump();
    EXPECT_GE(run.indexOf("^" + launched + " END$"), 0) << run.dump();
    EXPECT_EQ(run.countMatching(R"( NOTIFY 2 )"), 0u) << run.dump();
    EXPECT_EQ(run.countMatching("POST 99999"), 0u) << run.dump();
}

TEST(HostSession, TheHideButtonWithNothingLaunchedLeavesTheShowingToTheUser)
{
    HostSandbox box;
    const HostRun run = box.runScript(
        "login admin\nwait tree\nhide\nwait hidden\nstatus\nshow-tree\nwait shown\nquit\n");
    expectOrderlyEnd(run);
    const std::string tree = treeThread(run);
    const long hidden = run.indexOf("^" + tree + " NOTIFY 2 to=1 param=0$");
    const long shown = run.indexOf("^1 POST 99999 control=0 to=" + tree + "$");
    ASSERT_GE(hidden, 0) << run.dump();
    EXPECT_GT(shown, hidden) << run.dump();
    EXPECT_TRUE(run.out.contains("STATUS Árbol oculto; «Mostrar árbol» lo vuelve a mostrar")) << run.out.toStdString();
}

TEST(HostSession, EndingWithALaunchedWindowOpenClosesItAndEndsEveryThread)
{
    HostSandbox box;
    const HostRun run = box.runScript(
        "login admin\nwait tree\nexpand\nlaunch Clientes\nwait window WIFTA:BrwPRO\nlaunch Funcionarios\n"
        "wait window NOPSY:BrwFUN\nquit\n",
        { "--hide-tree", "0" });
    expectOrderlyEnd(run);
    const std::string tree = treeThread(run);
    for (const char* procedure : { "WIFTA:BRWPRO", "NOPSY:BRWFUN" }) {
        const std::string launched = startedBy(run, tree, procedure);
        ASSERT_FALSE(launched.empty()) << procedure << "\n" << run.dump();
        // The host asked the window's thread to close.
        EXPECT_GE(run.indexOf("^1 POST 513 control=0 to=" + launched + "$"), 0) << run.dump();
    }
    EXPECT_GE(run.indexOf("^1 POST 513 control=0 to=" + tree + "$"), 0) << run.dump();
}

TEST_P(HostSessionStores, EndingWhileTheTreeAsksAQuestionCancelsItAndEndsInOrder)
{
    HostSandbox box(GetParam());
    ASSERT_TRUE(box.valid()) << box.error();
    const HostRun run = box.runScript("login admin\nwait tree\nkey Alt+F12\nwait question\nquit\n");
    expectOrderlyEnd(run);
    const std::string tree = treeThread(run);
    // The question was answered with its escape button, Cancel (64), so the
    // security definition never opened.
    const long question = run.indexOf("^" + tree + " MESSAGE \"Define Seguridad.* -> 64$");
    ASSERT_GE(question, 0) << run.dump();
    EXPECT_EQ(run.count({ "CALL DOLKI:WAM045" }), 0u) << run.dump();
    EXPECT_GT(run.indexOf("^" + tree + " END$"), question) << run.dump();
}

TEST(HostSession, AScriptStepThatCannotHappenFailsClearly)
{
    HostSandbox box;
    const HostRun run = box.runScript("login admin\nwait tree\nlaunch No Such Row\nquit\n");
    EXPECT_EQ(run.exitCode, 4) << run.dump();
    EXPECT_FALSE(run.crashed) << run.dump();
    EXPECT_TRUE(run.err.contains("script line 3 \"launch No Such Row\": no tree row \"No Such Row\"")) << run.dump();
    // The session still ends in order.
    EXPECT_EQ(run.count({ "CALL QURVO:KILL" }), 1u) << run.dump();
}

TEST(HostSession, AnInteractiveSessionRemembersItsSettingsAndEndsInOrderWhenTerminated)
{
    HostSandbox box;
    auto process = box.start({ "--password-file", box.passwordsFile(), "--user", "consultas", "--hide-tree", "1",
        "--title", "S", "--process", "Kesuf:SlcPPT" });
    const bool opened = box.waitForTrace(*process, R"(^\d+ NOTIFY 1 to=1 param=0$)");
    // As a desktop session manager ends a program.
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    const HostRun run = box.finish(*process);
    ASSERT_TRUE(opened) << run.dump();
    expectOrderlyEnd(run);
    EXPECT_EQ(run.count({ "1 CALL DOLKI:LOGIN user=\"consultas\" -> 1" }), 1u) << run.dump();

    QFile settings(box.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly | QIODevice::Text)) << box.settingsFile().toStdString();
    const QString text = QString::fromUtf8(settings.readAll());
    for (const QString& entry : { QString("user=consultas"), QString("hide-tree=1"), QString("title=S"),
             QString("process=Kesuf:SlcPPT"), "db=" + box.database() }) {
        const QString key = QRegularExpression::escape(entry.section('=', 0, 0));
        const QString value = QRegularExpression::escape(entry.section('=', 1));
        EXPECT_TRUE(text.contains(
            QRegularExpression("^" + key + "\\s*=\\s*" + value + "$", QRegularExpression::MultilineOption)))
            << entry.toStdString() << "\n"
            << text.toStdString();
    }

    // The next run, with no options at all, takes them from the settings: the
    // tree hides after a launch.
    const HostRun next = box.runScript("login consultas\nwait tree\nexpand\nlaunch Propuestas\nwait hidden\nquit\n");
    expectOrderlyEnd(next);
    EXPECT_EQ(next.countMatching(R"(^\d+ NOTIFY 2 to=1 param=[1-9])"), 1u) << next.dump();
}

// Typed text goes in key by key as a keyboard types it, accents included.
TEST(HostSession, TextBeyondAsciiIsTypedAsAKeyboardTypesIt)
{
    HostSandbox box;
    const HostRun run = box.runScript(
        "login admin\nwait tree\nfind documentación\nexpect control-status Buscar\nquit\n");
    expectOrderlyEnd(run);
}

TEST(HostSession, AScriptLineThatCannotBeTypedIsRefusedBeforeAnythingRuns)
{
    HostSandbox box;
    const QString nul(QChar(0));
    const HostRun run = box.runScript("login admin\nwait tree\nfind Clie" + nul + "ntes\nquit\n");
    EXPECT_TRUE(run.finished) << run.dump();
    EXPECT_FALSE(run.crashed) << run.dump();
    EXPECT_EQ(run.exitCode, 2) << run.dump();
    EXPECT_TRUE(run.err.contains("session.script, line 3: holds the control character U+0000")) << run.dump();
    EXPECT_EQ(run.count({ "CALL DOLKI:LOGIN" }), 0u) << run.dump();
    EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 0u) << run.dump();
}

TEST(HostSession, ScriptHelpListsEveryStep)
{
    HostSandbox box;
    const HostRun run = box.run({ "--script-help" });
    EXPECT_EQ(run.exitCode, 0) << run.dump();
    for (const char* step : { "login USER [wrong]", "wait tree", "wait windows N", "find TEXT",
             "expect control-status TEXT", "expect question TEXT", "snap NAME", "quit" })
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(step))) << step << "\n" << run.dump();
    EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 0u) << run.dump();
}

// A password file that others may read is refused as ssh refuses such a
// private key, in a scripted session and in one a user starts alike.
TEST(HostSession, APasswordFileOthersMayReadIsRefusedNamingItsMode)
{
    HostSandbox box;
    ASSERT_EQ(box.runScript("quit\n").exitCode, 0); // makes the database and the demo passwords
    for (mode_t mode : { 0644, 0666 }) {
        ASSERT_EQ(::chmod(QFile::encodeName(box.passwordsFile()).constData(), mode), 0);
        const QString shown = QString("mode %1").arg(mode, 4, 8, QChar('0'));
        for (bool scripted : { true, false }) {
            SCOPED_TRACE(shown.toStdString() + (scripted ? " scripted" : " interactive"));
            const HostRun run = scripted ? box.runScript("login admin\nquit\n")
                                         : box.run({ "--password-file", box.passwordsFile() });
            EXPECT_EQ(run.exitCode, 2) << run.dump();
            EXPECT_FALSE(run.crashed) << run.dump();
            EXPECT_TRUE(run.err.contains("the password file " + box.passwordsFile() + " has " + shown)) << run.dump();
            EXPECT_EQ(run.count({ "CALL DOLKI:LOGIN" }), 0u) << run.dump();
            EXPECT_EQ(run.count({ "CALL QURVO:KILL" }), 1u) << run.dump();
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(box.passwordsFile()).constData(), 0600), 0);
    expectOrderlyEnd(box.runScript("login admin\nexpect logged-in\nquit\n"));
}

// The Alt+F12 question's caption names the program's version, which the
// frame puts into WAM:CnfOpcion.
TEST_P(HostSessionStores, TheSecurityQuestionNamesTheVersion)
{
    HostSandbox box(GetParam());
    ASSERT_TRUE(box.valid()) << box.error();
    const HostRun run = box.runScript("login admin\nwait tree\nkey Alt+F12\nwait question\nanswer cancel\nquit\n");
    expectOrderlyEnd(run);
    EXPECT_EQ(
        run.count({ " MESSAGE \"Define Seguridad", " caption=\"QURVO VERSION " QURVO_VERSION "\" ", " -> 64" }), 1u)
        << run.dump();
}

INSTANTIATE_TEST_SUITE_P(Stores, HostSessionStores, testsupport::kBothStores, testsupport::storeName);

}
