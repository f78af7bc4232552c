// The runtime's own work beside the plain way of doing the same:
//   ThreadStart     START + wait for the end   vs  std::thread + join
//   EventHandoff    NOTIFY ping-pong between two runtime threads
//                                              vs  mutex + condition variable ping-pong
//   MenuQueue       18 menu rows through the record buffer, then a lookup of
//                   every row by its procedure name
//                                              vs  std::vector of the same rows + std::find_if
//   Upper           UPPER of a 255-character text (folding accents)
//                                              vs  std::toupper over a std::string (ASCII only)

#include "Echo.h"
#include "menu/Qprc.h"
#include "runtime/EventQueue.h"
#include "runtime/TextOps.h"
#include "runtime/Thread.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void noop() { }

void ThreadStart_ours(benchmark::State& state)
{
    for (auto _ : state) {
        long n = rt::START("BENCH:NOOP", noop, 25000);
        if (!rt::waitForThread(n, 10s))
            state.SkipWithError("thread did not end");
    }
}
BENCHMARK(ThreadStart_ours)->Name("ThreadStart/ours")->UseRealTime();

void ThreadStart_peer(benchmark::State& state)
{
    for (auto _ : state) {
        std::thread t(noop);
        t.join();
    }
}
BENCHMARK(ThreadStart_peer)->Name("ThreadStart/peer")->UseRealTime();

void EventHandoff_ours(benchmark::State& state)
{
    long peer = rt::START("BENCH:ECHO", bench::answerNotifications, 25000);
    long i = 0;
    for (auto _ : state) {
        rt::NOTIFY(1, peer, ++i);
        for (;;) {
            rt::Event e = rt::waitEvent();
            if (e.event == rt::EVENT::Notify && e.param == i)
                break;
        }
    }
    rt::NOTIFY(0, peer, 0);
    rt::waitForThread(peer, 10s);
}
BENCHMARK(EventHandoff_ours)->Name("EventHandoff/ours")->UseRealTime();

void EventHandoff_peer(benchmark::State& state)
{
    std::mutex m;
    std::condition_variable cv;
    long request = 0, reply = 0;
    bool stop = false;
    std::thread t([&] {
        std::unique_lock lock(m);
        for (;;) {
            cv.wait(lock, [&] { return stop || request != reply; });
            if (stop)
                return;
            reply = request;
            cv.notify_all();
        }
    });
    long i = 0;
    for (auto _ : state) {
        std::unique_lock lock(m);
        request = ++i;
        cv.notify_all();
        cv.wait(lock, [&] { return reply == i; });
    }
    {
        std::lock_guard lock(m);
        stop = true;
    }
    cv.notify_all();
    t.join();
}
BENCHMARK(EventHandoff_peer)->Name("EventHandoff/peer")->UseRealTime();

constexpr const char* kProcedures[18] = { "SISDOCUM", "?PROCESOS", "BENI:BRWDCM", "YOD:BRWTHY", "?CONSULTAS",
    "KESUF:SLCPPT", "LONAW:SLCAPL", "LONAW:SLCMDF", "LONAW:SLCMTZ", "ZEP:SLCEMP", "?REGISTRO", "LONAW:BRWAPL",
    "WIFTA:BRWPRO", "NOPSY:BRWFUN", "KESUF:BRWPPT", "?ADMINISTRACION", "HEVUT:BRWARH", "HEVUT:BRWVSV" };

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
            auto it = std::find_if(rows.begin(), rows.end(),
                [&](const QPRCRecord& row) { return row.PROCEDIMIENTO == r.PROCEDIMIENTO; });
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
