// The runtime's own work beside the plain way of doing the same:
//   StartToFirstLine  START until the procedure's first line runs
//                                              vs  std::thread until its function's first line
//   ThreadStart     START + wait for the end   vs  std::thread + join
//   NotifyHot       NOTIFY round trip between two runtime threads, back to back
//                                              vs  mutex + condition variable round trip
//   NotifyIdle      the same round trip after both threads have slept a while
//                                              vs  the same for mutex + condition variable
//   MenuQueue       18 menu rows through the record buffer, then a lookup of
//                   every row by its procedure name
//                                              vs  std::vector of the same rows + std::find_if
//   Upper           UPPER of a 255-character text (folding accents)
//                                              vs  std::toupper over a std::string (ASCII only)
// The round trips and the first line are timed by hand, only the span named
// (not the set-up or the wait for the thread's end around it), and as
// alternating A/B runs: each iteration takes one sample of ours and one of
// the peer (Alternate.h). The two threads of each round trip run on two
// fixed cores (Pinning.h); each start follows a short rest of the process.

#include "Alternate.h"
#include "Echo.h"

#include "menu/MenuTable.h"
#include "menu/Qprc.h"
#include "runtime/EventQueue.h"
#include "runtime/TextOps.h"
#include "runtime/Thread.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

using namespace std::chrono_literals;

void noop() { }

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double>(t1 - t0).count();
}

// When the started function's first line ran.
std::atomic<Clock::rep> g_firstLine { 0 };

void firstLine() { g_firstLine.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }

Clock::time_point firstLineTime()
{
    return Clock::time_point(Clock::duration(g_firstLine.load(std::memory_order_relaxed)));
}

// How long the process rests before each start, untimed: long enough for
// the thread started before to have left its core. A detached thread
// (START's) is reported ended a little before the system has finished with
// it, a joined one (std::thread's) only after; back to back, the next start
// would find that core still busy on one side only.
constexpr auto kQuiet = 200us;
constexpr int kStarts = 300;

double startOurs()
{
    std::this_thread::sleep_for(kQuiet);
    const auto t0 = Clock::now();
    long n = rt::START("BENCH:FIRSTLINE", firstLine, 25000);
    // The end is awaited outside the timed span; it also publishes the time.
    if (n == 0 || !rt::waitForThread(n, 10s))
        return -1;
    return secondsSince(t0, firstLineTime());
}

double startPeer()
{
    std::this_thread::sleep_for(kQuiet);
    const auto t0 = Clock::now();
    std::thread t(firstLine);
    t.join();
    return secondsSince(t0, firstLineTime());
}

void StartToFirstLine(benchmark::State& state) { bench::alternate(state, startOurs, startPeer); }
BENCHMARK(StartToFirstLine)->Name("StartToFirstLine/ab")->UseManualTime()->Iterations(kStarts);

// A whole start and end, back to back (the end is awaited, not timed apart).
double startAndEndOurs()
{
    const auto t0 = Clock::now();
    long n = rt::START("BENCH:NOOP", noop, 25000);
    if (n == 0 || !rt::waitForThread(n, 10s))
        return -1;
    return secondsSince(t0, Clock::now());
}

double startAndEndPeer()
{
    const auto t0 = Clock::now();
    std::thread t(noop);
    t.join();
    return secondsSince(t0, Clock::now());
}

void ThreadStart(benchmark::State& state) { bench::alternate(state, startAndEndOurs, startAndEndPeer); }
BENCHMARK(ThreadStart)->Name("ThreadStart/ab")->UseManualTime();

// How long both threads sleep before each idle round trip: long enough for
// their cores to leave the hand-off behind.
constexpr auto kIdle = 1ms;
constexpr int kIdleRoundTrips = 200;

// A started thread that answers NOTIFY on the second allowed CPU.
class NotifyEcho {
public:
    NotifyEcho()
        : m_thread(rt::START("BENCH:ECHO", bench::answerNotificationsPinned, 25000))
    {
    }
    ~NotifyEcho()
    {
        rt::NOTIFY(0, m_thread, 0);
        rt::waitForThread(m_thread, 10s);
    }

    // One round trip, timed. It waits as the peer's condition variable does,
    // with no time limit.
    double roundTrip()
    {
        const long i = ++m_sent;
        const auto t0 = Clock::now();
        rt::NOTIFY(1, m_thread, i);
        for (;;) {
            rt::Event e = rt::waitEvent();
            if (e.event == rt::EVENT::Notify && e.param == i)
                break;
        }
        return secondsSince(t0, Clock::now());
    }

private:
    long m_thread;
    long m_sent = 0;
};

// The same hand-off with one mutex and one condition variable, the other
// thread on the second allowed CPU.
class CondvarEcho {
public:
    CondvarEcho()
        : m_thread([this] {
            bench::PinnedThread pinned(1);
            answer();
        })
    {
    }
    ~CondvarEcho()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

    double roundTrip()
    {
        const long i = ++m_sent;
        const auto t0 = Clock::now();
        std::unique_lock lock(m_mutex);
        m_request = i;
        // Woken with the lock free, the other side does not block on it.
        lock.unlock();
        m_cv.notify_all();
        lock.lock();
        m_cv.wait(lock, [&] { return m_reply == i; });
        return secondsSince(t0, Clock::now());
    }

private:
    void answer()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [&] { return m_stop || m_request != m_reply; });
            if (m_stop)
                return;
            m_reply = m_request;
            lock.unlock();
            m_cv.notify_all();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_sent = 0;
    long m_request = 0;
    long m_reply = 0;
    bool m_stop = false;
    std::thread m_thread;
};

void notifyRoundTrips(benchmark::State& state, bool idle)
{
    bench::PinnedThread pinned(0);
    NotifyEcho ours;
    CondvarEcho peer;
    auto rest = [idle] {
        if (idle)
            std::this_thread::sleep_for(kIdle);
    };
    bench::alternate(
        state,
        [&] {
            rest();
            return ours.roundTrip();
        },
        [&] {
            rest();
            return peer.roundTrip();
        });
}

void NotifyHot(benchmark::State& state) { notifyRoundTrips(state, false); }
BENCHMARK(NotifyHot)->Name("NotifyHot/ab")->UseManualTime();
void NotifyIdle(benchmark::State& state) { notifyRoundTrips(state, true); }
BENCHMARK(NotifyIdle)->Name("NotifyIdle/ab")->UseManualTime()->Iterations(kIdleRoundTrips);

// Every row's procedure as QPRC stores it, in the menu's order.
constexpr auto kProcedures = [] {
    std::array<const char*, kStoredNames.size()> names {};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kStoredNames[i].c_str();
    return names;
}();

size_t heapInUse() { return mallinfo2().uordblks; }

void buildQueue(QPRCQueue& q)
{
    for (const char* name : kProcedures) {
        q.TEXTO = "Documentaci\xF3n";
        q.LEVEL = 3;
        q.PROCEDIMIENTO = name;
        rt::ADD(q);
    }
}

void buildVector(std::vector<QPRCRecord>& rows)
{
    QPRCRecord r;
    for (const char* name : kProcedures) {
        r.TEXTO = "Documentaci\xF3n";
        r.LEVEL = 3;
        r.PROCEDIMIENTO = name;
        rows.push_back(r);
    }
}

// The heap a built menu holds, measured once outside the timed loop
// (reading the allocator's figures costs more than the work itself).
template <class Container, class Build>
double heapOf(Build build)
{
    size_t before = heapInUse();
    Container c;
    build(c);
    return static_cast<double>(heapInUse() - before);
}

void MenuQueue_ours(benchmark::State& state)
{
    state.counters["heap_bytes"] = heapOf<QPRCQueue>(buildQueue);
    for (auto _ : state) {
        QPRCQueue q;
        buildQueue(q);
        for (const char* name : kProcedures) {
            q.PROCEDIMIENTO = name;
            benchmark::DoNotOptimize(rt::GET(q, &QPRCRecord::PROCEDIMIENTO));
        }
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(MenuQueue_ours)->Name("MenuQueue/ours");

void MenuQueue_peer(benchmark::State& state)
{
    state.counters["heap_bytes"] = heapOf<std::vector<QPRCRecord>>(buildVector);
    for (auto _ : state) {
        std::vector<QPRCRecord> rows;
        buildVector(rows);
        QPRCRecord r;
        for (const char* name : kProcedures) {
            r.PROCEDIMIENTO = name;
            auto it = std::find_if(
                rows.begin(), rows.end(), [&](const QPRCRecord& row) { return row.PROCEDIMIENTO == r.PROCEDIMIENTO; });
            if (it != rows.end())
                r = *it;
            benchmark::DoNotOptimize(r);
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(MenuQueue_peer)->Name("MenuQueue/peer");

const std::string kText = [] {
    std::string s = "Sistema de Documentaci\xF3n, Administraci\xF3n e Instalaci\xF3n de Archivos ";
    while (s.size() < 255)
        s += s;
    s.resize(255);
    return s;
}();

void Upper_ours(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(rt::UPPER(kText));
}
BENCHMARK(Upper_ours)->Name("Upper/ours");

void Upper_peer(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s = kText;
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(Upper_peer)->Name("Upper/peer");

}
