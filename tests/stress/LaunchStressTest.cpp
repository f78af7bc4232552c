// Ten thousand launches from one tree window, with the hide-tree option on
// and the test acting as the frame: each launch hides the tree and sends
// notification 2, which the frame answers at once by showing the tree
// again, as "Mostrar árbol" does; the launched procedure's window is then
// closed as its user would close it. Every notification 2 must come and be
// answered, every started thread must end, no window may stay behind or go
// missing, and the heap must not grow once the first thousand launches have
// warmed everything up.

#include "HeapInUse.h"

#include "treesession/TreeSession.h"

#include "protocol/FrameProtocol.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"

#include <cstdio>
#include <string_view>

namespace treetest {
namespace {

constexpr int kLaunches = 10000;
constexpr int kWarmUp = 1000;
// Launches between two looks at the trace and the display's memory, which
// are then emptied, so that the test's own records do not grow.
constexpr int kBatch = 100;
// What the heap may grow by after the warm-up: the allocator's own
// fluctuation, far less than 30 bytes kept for every launch.
constexpr std::size_t kHeapSlack = 256 * 1024;

class LaunchStress : public TreeTest { };

TEST_F(LaunchStress, TenThousandLaunchesWithTheTreeHiddenAndShownAgain)
{
    Scenario s;
    s.ocultaArbol = "1";
    openTree(s);
    ASSERT_NE(window, 0u);
    const long row = 13; // "Clientes", WIFTA:BRWPRO
    constexpr std::string_view kClientes = "BRWPRO$WINDOW";

    // Thread numbers only grow: a launch that names a number no greater than
    // the one before started nothing new.
    long lastLaunched = 0;
    int launched = 0;
    int answered = 0;
    std::size_t heapAfterWarmUp = 0;
    std::size_t heapMost = 0;
    for (int i = 1; i <= kLaunches; ++i) {
        acceptRow(qurvo::Control::List1, row);
        const auto hidden = waitNotify(qurvo::TreeNotify::Hidden);
        ASSERT_TRUE(hidden.has_value()) << "launch " << i << ": no notification 2";
        ASSERT_NE(hidden->param, 0) << "launch " << i << ": the notification names no launched thread";
        ASSERT_GT(hidden->param, lastLaunched) << "launch " << i << ": no new thread";
        lastLaunched = hidden->param;
        ++launched;
        // The frame shows the tree again at once.
        rt::POST(qurvo::kShowTreeEvent, 0, treeThread);
        ++answered;
        waitSnapshot([](const rt::WindowSnapshot& snap) { return !snap.hidden; }, "the tree shown again");
        // Its user closes the launched procedure's window.
        const uint64_t clientes = display().waitForWindow(kClientes, kWait);
        ASSERT_NE(clientes, 0u) << "launch " << i << ": the procedure's window did not open";
        EXPECT_TRUE(display().closeWindow(clientes));
        ASSERT_TRUE(rt::waitForThread(hidden->param, kWait)) << "launch " << i << ": its thread did not end";
        ASSERT_TRUE(rt::isRunning(treeThread)) << "launch " << i << ": the tree ended";
        ASSERT_EQ(display().openWindows(), std::vector<uint64_t> { window }) << "launch " << i;

        if (i % kBatch != 0)
            continue;
        ASSERT_EQ(countLines(traceLines(), " MISUSE "), 0) << "by launch " << i;
        rt::trace::clearCaptured();
        // The reset forgets the tree's picture too; the next one comes with
        // the next launch.
        display().reset();
        // Measured here, with the test's own records just emptied.
        const std::size_t heap = stresstest::heapInUse();
        if (i == kWarmUp)
            heapAfterWarmUp = heap;
        if (i > kWarmUp)
            heapMost = std::max(heapMost, heap);
        if (i % kWarmUp == 0)
            std::printf("after %5d launches: %zu bytes on the heap\n", i, heap);
    }

    EXPECT_EQ(answered, kLaunches);
    EXPECT_EQ(launched, kLaunches);
    EXPECT_LE(heapMost, heapAfterWarmUp + kHeapSlack)
        << "the heap grew from " << heapAfterWarmUp << " to " << heapMost << " bytes after the warm-up";
    RecordProperty("heap_after_warm_up", std::to_string(heapAfterWarmUp));
    RecordProperty("heap_most", std::to_string(heapMost));
    std::printf("%d launches, %d notifications 2 answered; heap after %d: %zu bytes, at most after: %zu bytes\n",
        launched, answered, kWarmUp, heapAfterWarmUp, heapMost);

    closeTree();
    EXPECT_TRUE(rt::runningThreads().empty());
    EXPECT_TRUE(display().openWindows().empty());
}

}
}
