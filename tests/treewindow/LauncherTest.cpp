// Launching procedures from the tree: the launch table, the hide-tree
// option and the exchange with the host frame, and the dispatch of a row by
// its system code.

#include "TreeSession.h"

#include "treewindow/Launcher.h"
#include "treewindow/TreeWindow.h"
#include "treewindow/TreeWindowLayout.h"

#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <atomic>
#include <mutex>

namespace treetest {
namespace {

using namespace rt::literals;

// Drives launches from the tree and judges them mostly by trace lines: the tree's thread writes
// START with the number of the new thread, and that thread then writes a CALL line of its own.
// Three tests open a whole tree and accept a row; the two others call DispatchRow on a state they
// fill themselves, one directly on the test thread and one on a started thread that also opens a
// window. Patterns that begin with a thread number keep the lines of the tree and of the
// procedures it started apart, and the number captured from START links a launch to what follows
// it.
class LauncherTest : public TreeTest { };

TEST_F(LauncherTest, EveryProcedureRowStartsItsOwnProcedure)
{
    struct Case {
        long row;
        std::string_view text;
        std::string started;
        bool withParam;
    };
    const Case cases[] = {
        { 3, "Documentación"_cp, "BENI:BRWDCM", false },
        { 4, "Asistente para Ayudas", "YOD:BRWTHY", true },
        { 6, "Propuestas", "KESUF:SLCPPT", false },
        { 7, "Aplicaciones", "LONAW:SLCAPL", false },
        { 8, "Modificaciones", "LONAW:SLCMDF", false },
        { 9, "Actualizaciones", "LONAW:SLCMTZ", false },
        { 10, "Empleados", "ZEP:SLCEMP", false },
        { 12, "Aplicaciones", "LONAW:BRWAPL", false },
        { 13, "Clientes", "WIFTA:BRWPRO", false },
        { 14, "Funcionarios", "NOPSY:BRWFUN", false },
        { 15, "Propuestas", "KESUF:BRWPPT", false },
        { 17, "Instalación de Archivos"_cp, "HEVUT:BRWARH", false },
        { 18, "Variables Generales de Usuario", "HEVUT:BRWVSV", false },
    };
    openTree(Scenario {});
    const auto rows = control(snapshot(), List1).rows;
    const std::string t = tid(treeThread);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started);
        ASSERT_EQ(rows.at(c.row - 1).text, c.text);
        rt::trace::clearCaptured();
        acceptRow(List1, c.row);
        const std::string param = c.withParam ? " param=\"\"" : "";
        auto line = waitForLine("^" + t + " START (\\d+) " + c.started + " stack=25000" + param + "$");
        ASSERT_TRUE(line.has_value());
        const std::string started = Pattern("START (\\d+) ").capture(*line);
        // The sibling names itself on its own thread.
        EXPECT_TRUE(waitForLine("^" + started + " CALL " + c.started + param + "$"));
        waitUpdates(1);
        EXPECT_EQ(countLines(traceLines(), "^" + t + " START "), 1) << "exactly one start per row";
    }
    const Outcome out = closeTree();
    EXPECT_NE(out.loc.thread, 0);
}

TEST_F(LauncherTest, HideOptionHidesBeforeTellingTheHost)
{
    struct Case {
        std::string option;
        bool hides;
    };
    const Case cases[] = { { "1", true }, { "10", true }, { "0", false }, { " ", false }, { "", false }, { "2", false },
        { "S", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE("WAM:OcultaArbol \"" + c.option + "\"");
        freshApp();
        Scenario s;
        s.ocultaArbol = c.option;
        openTree(s);
        acceptRow(List1, 13);
        auto line = waitForLine("^" + tid(treeThread) + " START (\\d+) WIFTA:BRWPRO stack=25000$");
        ASSERT_TRUE(line.has_value());
        const long started = std::stol(Pattern("START (\\d+) ").capture(*line));
        if (c.hides) {
            auto hidden = waitNotify(2);
            ASSERT_TRUE(hidden.has_value());
            EXPECT_EQ(hidden->param, started);
            const auto lines = traceLines();
            const int notify = findLine(lines, "^" + tid(treeThread) + " NOTIFY 2 to=1 param=" + tid(started) + "$");
            ASSERT_GE(notify, 0);
            EXPECT_TRUE(hiddenBefore(lines, treeThread, notify)) << "hidden before the host is told";
        } else {
            waitUpdates(1);
            EXPECT_FALSE(snapshot().hidden);
        }
        waitUpdates(1);
        const Outcome out = closeTree();
        EXPECT_EQ(countLines(traceLines(), "NOTIFY 2 "), c.hides ? 1 : 0);
        EXPECT_EQ(out.loc.thread, started);
        EXPECT_EQ(out.loc.hideTree, std::string_view(c.option.substr(0, 1)));
        closeSiblings();
    }
}

// The trace a person reads to follow one launch: the set-up notification,
// the start of Clientes, then the notification with that thread.
TEST_F(LauncherTest, OneLaunchReadsInOrderInTheTrace)
{
    Scenario s;
    s.ocultaArbol = "1";
    openTree(s, Entry::TreeApp);
    acceptRow(List1, 13);
    ASSERT_TRUE(waitNotify(2).has_value());
    closeTree();
    const auto lines = traceLines();
    const std::string t = "^" + tid(treeThread) + " ";
    const int setUp = findLine(lines, t + "NOTIFY 1 to=1 param=0$");
    const int start = findLine(lines, t + "START (\\d+) WIFTA:BRWPRO stack=25000$");
    ASSERT_GE(setUp, 0);
    ASSERT_GT(start, setUp);
    const std::string started = Pattern("START (\\d+) ").capture(lines[start]);
    const int hidden = findLine(lines, t + "NOTIFY 2 to=1 param=" + started + "$");
    EXPECT_GT(hidden, start);
    EXPECT_FALSE(hiddenBefore(lines, treeThread, start)) << "visible when the launch starts";
    EXPECT_TRUE(hiddenBefore(lines, treeThread, hidden)) << "hidden before the notification";
}

// LaunchProcedure on a state of the test's own: the name rules.
TEST_F(LauncherTest, ProcedureNamesMatchWholeIgnoringCaseAndTrailingBlanks)
{
    struct Case {
        std::string procedure;
        std::string started; // empty: nothing
    };
    const Case cases[] = {
        { "WIFTA:BRWPRO", "WIFTA:BRWPRO" },
        { "wIfTa:bRwPrO", "WIFTA:BRWPRO" },
        { "Wifta:BrwPRO     ", "WIFTA:BRWPRO" },
        { "kesuf:brwppt", "KESUF:BRWPPT" },
        { "KESUF:SLCPPT", "KESUF:SLCPPT" },
        { "zep:slcemp", "ZEP:SLCEMP" },
        { "WIFTA:BRWPR", "" },
        { "WIFTA:BRWPROX", "" },
        { " WIFTA:BRWPRO", "" },
        { "WIFTA", "" },
        { "?PROCESOS", "" },
        { "SISDOCUM", "" },
        { "QURVO:TREEAPP", "" },
        { "HEVUT:BRWBAT", "" }, // started by its button, not from the tree
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.procedure + "\"");
        rt::trace::clearCaptured();
        qurvo::TreeAppState state;
        state.loc.thread = 42;
        state.loc.hideTree = "0";
        state.QPRC.MODULO = "SisDocum";
        state.QPRC.PROCEDIMIENTO = c.procedure;
        qurvo::DispatchRow(state);
        const auto lines = traceLines();
        if (c.started.empty()) {
            EXPECT_EQ(state.loc.thread, 0) << "reset by every row that reaches the launcher";
            EXPECT_EQ(countLines(lines, " START "), 0);
        } else {
            EXPECT_NE(state.loc.thread, 0);
            EXPECT_GE(
                findLine(lines, "^1 START " + std::to_string(state.loc.thread) + " " + c.started + " stack=25000$"), 0);
        }
        closeSiblings();
    }
}

// DispatchRow by the row's system code, inside a window of the tree's own
// declaration on a thread of its own.
struct DispatchResult {
    // What one dispatch left behind. firstEvent stays 0 if the window gave no event at all, and
    // thread is still 42 if the launcher was not reached.
    std::string code;
    int firstEvent = 0;
    int32_t thread = 0;
};
// Guards g_dispatched while the dispatch thread adds to it. g_codes needs no lock, being filled
// before that thread starts and only read afterwards.
std::mutex g_dispatchMutex;
std::vector<std::string> g_codes;
std::vector<DispatchResult> g_dispatched;

// Takes its input from g_codes because it is started without arguments. Every code gets a new
// state and a new window, so no case sees what an earlier one changed.
void dispatchEach()
{
    for (const auto& code : g_codes) {
        qurvo::TreeAppState state;
        // Giving up here leaves fewer results than codes, which the size check in the test
        // reports.
        if (!qurvo::OpenTreeWindow(state))
            return;
        state.window->show();
        state.loc.thread = 42;
        state.loc.hideTree = "1";
        state.QPRC.MODULO = code;
        state.QPRC.PROCEDIMIENTO = "WIFTA:BRWPRO";
        qurvo::DispatchRow(state);
        // A marker behind whatever the dispatch queued: the first event says
        // whether the window was asked to close.
        rt::POST(0x500);
        DispatchResult r { code, 0, state.loc.thread };
        if (state.window->nextEvent())
            r.firstEvent = state.window->event().event;
        state.window->close();
        // After a close request the marker is still queued. Left there, it would be the first
        // event the next code's window reads.
        while (rt::takeEvent()) { }
        std::lock_guard lock(g_dispatchMutex);
        g_dispatched.push_back(r);
    }
}

TEST_F(LauncherTest, SystemCodeDecidesWhatARowDoes)
{
    struct Case {
        std::string code;
        bool closes;
        bool launches;
    };
    const Case cases[] = { { "Salir", true, false }, { "SALIR", true, false }, { "sAlIr   ", true, false },
        { "SisDocum", false, true }, { "SISDOCUM  ", false, true }, { "sisdocum", false, true },
        { "Salir2", false, false }, { " Salir", false, false }, { "", false, false }, { "Otro", false, false } };
    g_codes.clear();
    for (const auto& c : cases)
        g_codes.push_back(c.code);
    g_dispatched.clear();
    Scenario s;
    prepare(s);
    treeThread = rt::START("DISPATCH", dispatchEach, 25000);
    ASSERT_TRUE(rt::waitForThread(treeThread, kWait));
    std::lock_guard lock(g_dispatchMutex);
    ASSERT_EQ(g_dispatched.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& r = g_dispatched[i];
        SCOPED_TRACE("\"" + c.code + "\"");
        EXPECT_EQ(r.firstEvent, c.closes ? rt::EVENT::CloseWindow : 0x500);
        if (c.launches)
            EXPECT_NE(r.thread, 42) << "a launch replaces loc:thread";
        else
            EXPECT_EQ(r.thread, 42) << "loc:thread stays as it was";
    }
    const auto lines = traceLines();
    EXPECT_EQ(countLines(lines, "^" + tid(treeThread) + " START \\d+ WIFTA:BRWPRO"), 3);
    EXPECT_EQ(countLines(lines, "^" + tid(treeThread) + " NOTIFY 2 to=1 param="), 3)
        << "with the hide option on, each launch tells the host";
}

}
}
