#pragma once

// Running the tree window the way the host frame does: TreeApp on a thread
// made by rt::START, while the test thread is thread 1 and receives the
// window's notifications. The security tables live in a temporary database;
// each test gets an application code of its own, so that flags and control
// answers of one test never reach another.

#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

#include "support/Pattern.h"

#include "dolki/DolkiAdmin.h"
#include "runtime/Event.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace treetest {

using namespace std::chrono_literals;
inline constexpr auto kWait = 20s; // generous: only there so that a fault cannot hang the run

// The tests name the window's controls as its code does.
using namespace qurvo::Control;

// The thirteen procedures of the menu, as the rights table names them.
extern const std::vector<std::string> kAllProcedures;
// The names WAMQUEUECTL holds after set-up, in order.
extern const std::vector<std::string> kFiveNames;
// The signed levels of the full tree, collapsed and expanded.
extern const std::vector<long> kCollapsed;
extern const std::vector<long> kExpanded;

inline std::string tid(long thread) { return std::to_string(thread); }

// What one run is set up with.
struct Scenario {
    std::string user = "twuser";
    std::string group = "TWG";
    dolki::Rights rights { 1, 0, 0, 0 };
    bool treeRight = true;
    bool wam045Right = false;
    std::string flag = "0";                                   // LEERSPR's answer for Qurvo:TreeApp
    std::vector<std::string> procedures = kAllProcedures;     // granted
    std::vector<std::pair<std::string, std::string>> answers; // control name -> LEERSCC answer
    std::string proceso;                                      // WAM:Proceso on entry
    std::string ocultaArbol = "0";
    char boton81 = ' ';
    std::string cnfOpcion;
    uint8_t request = 0; // the tree thread's GlobalRequest
};

// What the tree thread saw once RunTreeApp returned.
struct Outcome {
    uint8_t response = 0xFF;
    uint8_t globalRequest = 0xFF;
    uint8_t globalResponse = 0xFF;
    bool windowPrepared = false;
    std::map<std::pair<int, int>, long> props; // (control, property) read after the run
    std::vector<std::string> ctlNames;         // WAMQUEUECTL
    long cmpRecords = -1;                      // WAMQUEUECMP
    long qprcRecords = -1;
    qurvo::TreeAppLoc loc;
};

enum class Entry {
    TreeApp,   // the exported procedure itself
    WithState, // RunTreeApp on a state the test looks at afterwards
};

rt::HeadlessDisplay& display();

// Whether the last picture `thread` sent the display before trace line
// `line` showed the window hidden.
bool hiddenBefore(const std::vector<std::string>& lines, long thread, int line);

// Lines of the captured trace, read with patterns (support/Pattern.h):
// `countLines(lines, "^" + tid(treeThread) + " START ")`.
using testsupport::Pattern;
std::vector<std::string> traceLines();
// Index of the first line from `from` on that matches, or -1.
int findLine(const std::vector<std::string>& lines, const Pattern& pattern, int from = 0);
int countLines(const std::vector<std::string>& lines, const Pattern& pattern);
// Waits until a trace line matches; the line, or nullopt.
std::optional<std::string> waitForLine(const Pattern& pattern);

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new application code, whose flags and control answers start empty;
    // the display and the trace start empty too.
    void freshApp();
    // Writes the scenario into DOLKI's tables and the shared globals.
    void prepare(const Scenario& scenario);
    // STARTs the tree; returns its thread number.
    long startTree(Entry entry = Entry::WithState);
    // prepare + startTree + the window shown; fails the test when it is not.
    uint64_t openTree(const Scenario& scenario, Entry entry = Entry::WithState);
    // Closes the tree window as the user would and waits for its thread.
    Outcome closeTree();
    // Waits for the tree thread to end by itself.
    Outcome waitTreeEnd();

    // The next notification for thread 1 with `code`, skipping other events.
    std::optional<rt::Event> waitNotify(int code);
    // Throws away every event queued for thread 1.
    void drainHost();

    // Waits for a snapshot after `count`, then returns the last one.
    rt::WindowSnapshot snapshotAfter(std::size_t count);
    rt::WindowSnapshot snapshot();
    std::size_t snapshots();
    const rt::ControlSnapshot& control(const rt::WindowSnapshot& snap, int number);
    // The signed levels ?List1 draws.
    std::vector<long> levels(const rt::WindowSnapshot& snap);

    // Waits until the last snapshot satisfies `pred` and returns it.
    rt::WindowSnapshot waitSnapshot(
        const std::function<bool(const rt::WindowSnapshot&)>& pred, const std::string& what);
    // The tree thread's WindowManager.Update calls so far: the accepted
    // handlers of the buttons and of the tree list each make one, so a count
    // tells the test when a handler has got that far.
    int updateCount();
    void waitUpdates(int count);
    // Accepted on a list with the row the user chose in it.
    void acceptRow(int control, long row);

    // Closes every window but the tree's and waits for their threads.
    void closeSiblings();

    std::string app;
    long treeThread = 0;
    uint64_t window = 0;
};

}
