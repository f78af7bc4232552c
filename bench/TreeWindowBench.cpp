// The tree window on the Qt display beside a bare Qt window with the same
// widgets, rows, sizes, fonts and images (BareTreeWindow.h):
//   OpenTreeWindow     opened through the runtime, painted, then closed
//                                  vs  the bare window made, painted, deleted
//                      (heap_bytes: how much more of the heap is in use once
//                      the window is painted than before it was opened)
//   TreeWindowMemory   what 1,000 such open/close cycles, after a few to warm
//                      Qt's caches, leave on the heap once Qt's pixmap
//                      cache (where the style keeps what it drew) is
//                      emptied, in KiB per window (retained_KiB_per_window)
//                                  vs  the same for the bare window
//   TreeWindowsAtOnce  64 tree windows opened and painted together, then
//                      closed, the time per window
//                                  vs  64 bare windows made, painted
//                                      together and deleted

#include "QtBenchSupport.h"

#include "qtdisplay/QtDisplay.h"

#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using bench::settle;

using Clock = std::chrono::steady_clock;

constexpr int kMemoryCycles = 1000;
constexpr int kWarmUpCycles = 20;
// Each repetition is 1,000 cycles: fewer repetitions than the suite's.
constexpr int kMemoryRepetitions = 5;
constexpr int kAtOnce = 64;

// One cycle of our window: opened, painted, closed, gone. False (with the
// benchmark's error set) when a step failed.
bool ourCycle(benchmark::State& state, bench::TreeVariables& v, double* grown = nullptr)
{
    const double before = bench::heapInUse();
    auto window = bench::openTree(v);
    QWidget* top = window ? bench::shownWidget(window->id()) : nullptr;
    if (!top || !bench::painted(top)) {
        state.SkipWithError("the tree window was not shown");
        return false;
    }
    if (grown)
        *grown = bench::heapInUse() - before;
    QPointer<QWidget> drawn = top;
    window->close();
    window.reset();
    settle();
    if (drawn) {
        state.SkipWithError("the closed tree window's widget is still alive");
        return false;
    }
    return true;
}

bool peerCycle(benchmark::State& state, double* grown = nullptr)
{
    const double before = bench::heapInUse();
    QWidget* top = bench::bareTreeWindow(*bench::g_layout);
    if (!bench::bareShownAndPainted(top)) {
        delete top;
        state.SkipWithError("the bare window was not shown");
        return false;
    }
    if (grown)
        *grown = bench::heapInUse() - before;
    top->close();
    delete top;
    settle();
    return true;
}

void OpenTreeWindow_ours(benchmark::State& state)
{
    bench::TreeVariables v;
    settle();
    double grown = 0;
    for (auto _ : state) {
        if (!ourCycle(state, v, &grown))
            break;
    }
    state.counters["heap_bytes"] = grown;
}
BENCHMARK(OpenTreeWindow_ours)->Name("OpenTreeWindow/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);

void OpenTreeWindow_peer(benchmark::State& state)
{
    settle();
    double grown = 0;
    for (auto _ : state) {
        if (!peerCycle(state, &grown))
            break;
    }
    state.counters["heap_bytes"] = grown;
}
BENCHMARK(OpenTreeWindow_peer)->Name("OpenTreeWindow/peer")->UseRealTime()->Unit(benchmark::kMicrosecond);

// Runs `cycle` kWarmUpCycles times, then kMemoryCycles times timed, and
// reports the heap's growth over the timed ones. The pixmap cache is emptied
// before them, so that the growth counts what they put in it (bounded by
// the cache's limit), and after them, so that the rest shows apart.
template <class Cycle>
void memoryCycles(benchmark::State& state, Cycle cycle)
{
    for (auto _ : state) {
        for (int i = 0; i < kWarmUpCycles; ++i) {
            if (!cycle())
                return;
        }
        settle();
        QPixmapCache::clear();
        const double before = bench::heapInUse();
        const auto t0 = Clock::now();
        for (int i = 0; i < kMemoryCycles; ++i) {
            if (!cycle())
                return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        settle();
        QPixmapCache::clear();
        state.counters["retained_KiB_per_window"] = (bench::heapInUse() - before) / 1024 / kMemoryCycles;
    }
}

void TreeWindowMemory_ours(benchmark::State& state)
{
    bench::TreeVariables v;
    settle();
    memoryCycles(state, [&] { return ourCycle(state, v); });
}
BENCHMARK(TreeWindowMemory_ours)
    ->Name("TreeWindowMemory/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kMemoryRepetitions)
    ->Unit(benchmark::kMillisecond);

void TreeWindowMemory_peer(benchmark::State& state)
{
    settle();
    memoryCycles(state, [&] { return peerCycle(state); });
}
BENCHMARK(TreeWindowMemory_peer)
    ->Name("TreeWindowMemory/peer")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kMemoryRepetitions)
    ->Unit(benchmark::kMillisecond);

// `count` tree windows opened and painted together, then closed: the time
// from the first open to the last one painted, per window.
bool openTogether(
    benchmark::State& state, std::vector<std::unique_ptr<bench::TreeVariables>>& variables, double& secondsPerWindow)
{
    std::vector<std::unique_ptr<rt::Window>> windows;
    std::vector<QWidget*> tops;
    const auto t0 = Clock::now();
    for (auto& v : variables) {
        windows.push_back(bench::openTree(*v));
        if (!windows.back()) {
            state.SkipWithError("a tree window did not open");
            return false;
        }
    }
    for (auto& w : windows) {
        QWidget* top = bench::shownWidget(w->id());
        if (!top) {
            state.SkipWithError("a tree window was not shown");
            return false;
        }
        tops.push_back(top);
    }
    for (QWidget* top : tops) {
        if (!bench::painted(top)) {
            state.SkipWithError("a tree window was not painted");
            return false;
        }
    }
    secondsPerWindow = std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(windows.size());
    for (auto& w : windows)
        w->close();
    windows.clear();
    settle();
    return true;
}

void treeWindowsAtOnce(benchmark::State& state, int count)
{
    std::vector<std::unique_ptr<bench::TreeVariables>> variables;
    for (int i = 0; i < count; ++i)
        variables.push_back(std::make_unique<bench::TreeVariables>());
    settle();
    for (auto _ : state) {
        double perWindow = 0;
        if (!openTogether(state, variables, perWindow))
            break;
        state.SetIterationTime(perWindow);
    }
}

void TreeWindowsAtOnce_ours(benchmark::State& state) { treeWindowsAtOnce(state, kAtOnce); }
BENCHMARK(TreeWindowsAtOnce_ours)
    ->Name("TreeWindowsAtOnce/ours")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMicrosecond);

void TreeWindowsAtOnce_peer(benchmark::State& state)
{
    settle();
    for (auto _ : state) {
        std::vector<QWidget*> tops;
        const auto t0 = Clock::now();
        for (int i = 0; i < kAtOnce; ++i)
            tops.push_back(bench::bareTreeWindow(*bench::g_layout));
        bool shown = true;
        for (QWidget* top : tops)
            shown = shown && bench::bareShownAndPainted(top);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count() / kAtOnce);
        for (QWidget* top : tops)
            delete top;
        settle();
        if (!shown) {
            state.SkipWithError("a bare window was not painted");
            break;
        }
    }
}
BENCHMARK(TreeWindowsAtOnce_peer)
    ->Name("TreeWindowsAtOnce/peer")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMicrosecond);

}
