/*
 * Runs the tree window on its own thread against a headless display and gives tests the means to
 * set it up, drive it and read what it did. An environment made once per program supplies a
 * temporary database and the display. For each session the fixture writes the rights, globals and
 * scenario, starts the thread and waits for its window and set-up notification. The thread
 * publishes an outcome as its last step, which the test reads after the thread has ended. Scenario
 * and outcome cross between the threads under one mutex, so the scenario must be stored before the
 * start.
 */
#include "TreeSession.h"
#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"
#include "support/Waiting.h"

#include "menu/MenuTable.h"
#include "module/ModuleServices.h"
#include "raxo/Raxo.h"
#include "treewindow/TreeWindowLayout.h"

#include "classlib/ErrorClass.h"
#include "runtime/Display.h"
#include "runtime/EventQueue.h"
#include "runtime/Properties.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace treetest {

const std::vector<std::string> kAllProcedures = [] {
    std::vector<std::string> names;
    for (const auto& name : kExportNames)
        names.emplace_back(name.view());
    return names;
}();

const std::vector<std::string> kFiveNames = { "?Button1", "?loc:find", "?Button7", "?Button4", "?Button8" };
// One entry per row in list order: the absolute value is the depth, and a minus sign marks a
// closed branch. Row 5 is -2 here and 2 in kExpanded, while the rows at depth 3 have nothing below
// them and are the same in both.
const std::vector<long> kCollapsed = { -1, -2, 3, 3, -2, 3, 3, 3, 3, 3, -2, 3, 3, 3, 3, -2, 3, 3 };
const std::vector<long> kExpanded = { 1, 2, 3, 3, 2, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 2, 3, 3 };

namespace {

class TreeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Comes first because the settings and the database below live in this folder.
        m_folder = std::make_unique<TempFolder>();
        setenv("XDG_CONFIG_HOME", m_folder->path().c_str(), 1);
        setenv("XDG_DATA_HOME", m_folder->path().c_str(), 1);
        raxo::setDatabasePath(*m_folder / "qurvo.db");
        rt::setDisplay(&display());
        rt::trace::startCapture();
        // The tree window's declaration is the library's resource, as in libqurvo.so.
        qurvo::setModuleResources(qurvo::launcherResources());
        qurvo::StartupHook();
        // Errors go to the trace only: a message box would count as a question.
        qurvo::OwnErrors().setSilent(true);
    }
    void TearDown() override
    {
        // Threads may still use the display and the database, so they are given time to end before
        // either goes. The folder holding the database is removed last.
        rt::waitForAllThreads(kWait);
        qurvo::ShutdownHook();
        rt::setDisplay(nullptr);
        m_folder.reset();
    }

private:
    std::unique_ptr<TempFolder> m_folder;
};

// GoogleTest takes ownership of the environment and deletes it. Registering it in an initializer
// puts it in place before main runs the tests.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TreeEnvironment);

// Handed from the test to the tree thread before START, and back at its end.
std::mutex g_mutex;
Scenario g_scenario;
// Empty until a tree thread publishes. freshApp empties it again, so a session can't be given the
// outcome of an earlier one.
std::optional<Outcome> g_outcome;
std::atomic<int> g_appCounter { 0 };

void publish(Outcome outcome)
{
    std::lock_guard lock(g_mutex);
    g_outcome = std::move(outcome);
}

// Copies the value out and releases the lock before the window runs; holding it longer would block
// the test thread.
uint8_t scenarioRequest()
{
    std::lock_guard lock(g_mutex);
    return g_scenario.request;
}

void treeViaTreeApp()
{
    GlobalRequest() = scenarioRequest();
    // A marker: if the outcome still holds 77, the run left the response as it was.
    GlobalResponse() = 77;
    TreeApp();
    Outcome out;
    out.globalRequest = GlobalRequest();
    out.globalResponse = GlobalResponse();
    publish(out);
}

// Owns the state itself, unlike treeViaTreeApp, so the queues, the local data and the window's
// properties can still be read after RunTreeApp returns.
void treeWithState()
{
    GlobalRequest() = scenarioRequest();
    GlobalResponse() = 77;
    auto state = std::make_unique<qurvo::TreeAppState>();
    Outcome out;
    out.response = qurvo::RunTreeApp(*state);
    out.globalRequest = GlobalRequest();
    out.globalResponse = GlobalResponse();
    out.windowPrepared = state->window != nullptr;
    // The run may end without having prepared a window; the properties then stay empty.
    if (state->window) {
        for (auto [control, prop] : { std::pair { 0, rt::PROP::TitledFirst }, { 0, rt::PROP::TitledSecond },
                 { 0, rt::PROP::AcceptedRowMark }, { 2, rt::PROP::TreeListSetUp } })
            out.props[{ control, prop }] = state->window->prop(control, prop);
    }
    // Queue records count from 1, and GET loads record i into the queue's own fields, so the name
    // must be read after it.
    for (long i = 1; i <= rt::RECORDS(state->WAMQUEUECTL); ++i) {
        rt::GET(state->WAMQUEUECTL, i);
        out.ctlNames.emplace_back(state->WAMQUEUECTL.NOMBRECONTROL.clipped());
    }
    out.cmpRecords = rt::RECORDS(state->WAMQUEUECMP);
    out.qprcRecords = rt::RECORDS(state->QPRC);
    out.loc = state->loc;
    publish(out);
}

}

namespace {

// The headless display, which also writes each picture it gets into the
// trace, so that a test can read whether the window was hidden before or
// after a notification left the tree thread.
class TracingDisplay : public rt::HeadlessDisplay {
public:
    // Writes the trace line before passing the picture on, so a test woken by the new picture
    // already finds its line.
    void show(const rt::WindowSnapshot& snapshot) override
    {
        rt::trace::write(
            "SHOWN", "window=" + std::to_string(snapshot.window) + " hidden=" + (snapshot.hidden ? "1" : "0"));
        rt::HeadlessDisplay::show(snapshot);
    }
};

}

rt::HeadlessDisplay& display()
{
    static TracingDisplay headless;
    return headless;
}

bool hiddenBefore(const std::vector<std::string>& lines, long thread, int line)
{
    const Pattern shown("^" + tid(thread) + " SHOWN window=\\d+ hidden=([01])$");
    for (int i = line - 1; i >= 0; --i) {
        if (auto m = shown.find(lines[i]))
            return (*m)[1] == "1";
    }
    return false;
}

std::vector<std::string> traceLines() { return rt::trace::captured(); }

// Returns the index or -1. Passing the last hit plus 1 as the start goes on to the next match; a
// negative start means 0.
int findLine(const std::vector<std::string>& lines, const Pattern& pattern, int from)
{
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
        if (pattern.search(lines[i]))
            return i;
    }
    return -1;
}

int countLines(const std::vector<std::string>& lines, const Pattern& pattern)
{
    int n = 0;
    for (const auto& line : lines)
        n += pattern.search(line) ? 1 : 0;
    return n;
}

// Searches the whole capture at each try, so a line written before the call is found too. Empty
// after kWait.
std::optional<std::string> waitForLine(const Pattern& pattern)
{
    std::optional<std::string> found;
    rttest::waitUntil(
        [&] {
            auto lines = traceLines();
            if (int i = findLine(lines, pattern); i >= 0)
                found = lines[i];
            return found.has_value();
        },
        rttest::Deadline(kWait));
    return found;
}

void TreeTest::SetUp()
{
    ASSERT_EQ(rt::THREAD(), 1) << "the test thread stands for the host frame";
    drainHost();
    freshApp();
}

// A new application name, TW1 then TW2 and so on, keeps the grants and answers of one session
// apart from those of the next. Zero for thread and window means not started, which TearDown
// relies on.
void TreeTest::freshApp()
{
    display().reset();
    rt::trace::clearCaptured();
    app = "TW" + std::to_string(++g_appCounter);
    treeThread = 0;
    window = 0;
    std::lock_guard lock(g_mutex);
    g_outcome.reset();
}

void TreeTest::TearDown()
{
    // A test that stopped halfway can leave its tree running. It is closed here, before the
    // siblings and the queue are cleared.
    if (treeThread != 0 && rt::isRunning(treeThread)) {
        if (window != 0)
            display().closeWindow(window);
        rt::waitForThread(treeThread, kWait);
    }
    closeSiblings();
    drainHost();
    // However the session ended, no window operation was made on a thread
    // whose window had already gone.
    EXPECT_EQ(countLines(traceLines(), " MISUSE "), 0);
}

void TreeTest::prepare(const Scenario& s)
{
    ASSERT_TRUE(testsupport::succeeded(dolki::addUser(s.user, s.group, s.rights, testsupport::randomPassword())));
    ASSERT_TRUE(testsupport::succeeded(dolki::grant(s.user, app, "Qurvo:TreeApp", s.treeRight)));
    ASSERT_TRUE(testsupport::succeeded(dolki::grant(s.user, app, "WAM045", s.wam045Right)));
    for (const auto& procedure : kAllProcedures) {
        // Each exported procedure gets an explicit yes or no, so a name missing from the scenario
        // is denied rather than left unset.
        const bool allowed = std::find(s.procedures.begin(), s.procedures.end(), procedure) != s.procedures.end();
        ASSERT_TRUE(testsupport::succeeded(dolki::grant(s.user, app, procedure, allowed)));
    }
    ASSERT_TRUE(testsupport::succeeded(dolki::setProcedureFlag(app, "Qurvo:TreeApp", s.flag)));
    for (const auto& [control, answer] : s.answers)
        ASSERT_TRUE(testsupport::succeeded(dolki::setControlAnswer(app, "Qurvo:TreeApp", control, s.group, answer)));

    WAM::Usuario.set(s.user);
    WAM::Aplicacion.set(app);
    WAM::Grupo.set(s.group);
    WAM::Proceso.set(s.proceso);
    WAM::OcultaArbol.set(s.ocultaArbol);
    WAM::CnfOpcion.set(s.cnfOpcion);
    WAM::A_Adi.set(s.rights.a_adi);
    WAM::A_Mod.set(s.rights.a_mod);
    WAM::A_Bor.set(s.rights.a_bor);
    WAM::A_VerOnly.set(s.rights.a_veronly);
    // Blanks the whole string first; doing it after setElement would wipe the one button set from
    // the scenario.
    GLO::Boton.set(std::string(100, ' '));
    GLO::Boton.setElement(81, s.boton81);
    std::lock_guard lock(g_mutex);
    g_scenario = s;
}

long TreeTest::startTree(Entry entry)
{
    treeThread = entry == Entry::TreeApp ? rt::START("QURVO:TREEAPP", treeViaTreeApp, 25000)
                                         : rt::START("QURVO:TREEAPP", treeWithState, 25000);
    return treeThread;
}

uint64_t TreeTest::openTree(const Scenario& scenario, Entry entry)
{
    prepare(scenario);
    // A failed ASSERT in prepare leaves only prepare, so without this check the tree would start
    // on a half-written set-up.
    if (::testing::Test::HasFatalFailure())
        return 0;
    EXPECT_NE(startTree(entry), 0);
    window = display().waitForWindow(qurvo::kTreeStructure, kWait);
    EXPECT_NE(window, 0u) << "the tree window did not open";
    // Init ends with notify code 1: from then on the window takes events.
    EXPECT_TRUE(waitNotify(1).has_value()) << "no notification that the tree is set up";
    return window;
}

Outcome TreeTest::closeTree()
{
    if (window != 0)
        display().closeWindow(window);
    return waitTreeEnd();
}

Outcome TreeTest::waitTreeEnd()
{
    EXPECT_TRUE(rt::waitForThread(treeThread, kWait)) << "the tree thread did not end";
    std::lock_guard lock(g_mutex);
    EXPECT_TRUE(g_outcome.has_value());
    return g_outcome.value_or(Outcome {});
}

// Events that don't match are taken from the queue and dropped. If code 2 arrives before code 1,
// waiting for 1 loses the 2, so wait for codes in the order they come.
std::optional<rt::Event> TreeTest::waitNotify(int code)
{
    const rttest::Deadline deadline(kWait);
    std::optional<rt::Event> found;
    rttest::waitUntilBlocking(
        [&] {
            auto e = rt::waitEvent(deadline.left());
            if (e && e->event == rt::EVENT::Notify && e->notifyCode == code)
                found = e;
            return found.has_value();
        },
        deadline);
    return found;
}

void TreeTest::drainHost()
{
    while (rt::takeEvent()) { }
}

// Take the count from snapshots() before the action that redraws; taken afterwards, it may already
// include the redraw and the wait would run out.
rt::WindowSnapshot TreeTest::snapshotAfter(std::size_t count)
{
    EXPECT_TRUE(display().waitForSnapshot(window, count, kWait)) << "the window was not redrawn";
    return snapshot();
}

rt::WindowSnapshot TreeTest::snapshot()
{
    auto snap = display().lastSnapshot(window);
    EXPECT_TRUE(snap.has_value());
    return snap.value_or(rt::WindowSnapshot {});
}

std::size_t TreeTest::snapshots() { return display().snapshotCount(window); }

// The result refers into the snapshot passed in, so that snapshot must outlive it. The static
// empty control keeps the reference valid when the number isn't found.
const rt::ControlSnapshot& TreeTest::control(const rt::WindowSnapshot& snap, int number)
{
    for (const auto& c : snap.controls) {
        if (c.number == number)
            return c;
    }
    static const rt::ControlSnapshot none;
    ADD_FAILURE() << "no control " << number << " in the snapshot";
    return none;
}

std::vector<long> TreeTest::levels(const rt::WindowSnapshot& snap)
{
    std::vector<long> out;
    for (const auto& row : control(snap, qurvo::Control::List1).rows)
        out.push_back(row.level);
    return out;
}

rt::WindowSnapshot TreeTest::waitSnapshot(
    const std::function<bool(const rt::WindowSnapshot&)>& pred, const std::string& what)
{
    const rttest::Deadline deadline(kWait);
    std::optional<rt::WindowSnapshot> snap;
    const bool shown = rttest::waitUntilBlocking(
        [&] {
            // The count is read before the picture: a redraw arriving in between then ends the
            // wait below at once instead of being missed.
            const std::size_t count = snapshots();
            snap = display().lastSnapshot(window);
            if (snap && pred(*snap))
                return true;
            // Until the next redraw nothing new can be seen.
            display().waitForSnapshot(window, count, deadline.left());
            return false;
        },
        deadline);
    if (!shown)
        ADD_FAILURE() << "the window never showed: " << what;
    return snap.value_or(rt::WindowSnapshot {});
}

int TreeTest::updateCount()
{
    // The anchors and the thread number keep out other threads: thread 3 doesn't match a line of
    // thread 13.
    return countLines(traceLines(), "^" + std::to_string(treeThread) + " CALL WindowManager\\.Update$");
}

// Takes the total since the trace was cleared, not an increase: after two updates, pass 3 to wait
// for one more.
void TreeTest::waitUpdates(int count)
{
    EXPECT_TRUE(rttest::waitUntil([&] { return updateCount() >= count; }, rttest::Deadline(kWait)))
        << "the handler did not get to its Update";
}

void TreeTest::acceptRow(int control, long row)
{
    rt::Event e;
    e.event = rt::EVENT::Accepted;
    e.control = control;
    e.choice = row;
    EXPECT_TRUE(display().deliver(window, e));
}

void TreeTest::closeSiblings()
{
    const bool ended = rttest::waitUntil(
        [&] {
            for (uint64_t w : display().openWindows()) {
                if (w != window)
                    display().closeWindow(w);
            }
            std::vector<long> running = rt::runningThreads();
            // The tree's own thread is left out, so this can be called while the tree is still
            // open.
            std::erase(running, treeThread);
            if (running.empty())
                return true;
            // A sibling may not have shown its window yet: look again shortly.
            rt::waitForThread(running.front(), 20ms);
            return false;
        },
        rttest::Deadline(kWait));
    if (!ended)
        ADD_FAILURE() << "launched threads did not end";
}

}
