// A module for the thread-end stress test, opened with dlopen as the host
// opens libqurvo.so: each thread's copy of a per-thread variable is made by
// the thread-start hook and destroyed by the thread-end hook, and the hooks
// count themselves.

#include "runtime/ModuleHooks.h"
#include "runtime/PerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct Copy {
    long uses = 0;
};

thread_local rt::PerThread<Copy> t_copy;
std::atomic<long> g_started { 0 };
std::atomic<long> g_ended { 0 };
std::atomic<long> g_worked { 0 };

// Threads started in waves wait at a gate until the whole wave is running,
// so that many stacks (with this module's TLS in them) are alive, and then
// end at once, so that glibc frees them from its cache of dead threads.
constexpr auto kPatience = std::chrono::seconds(30);
std::mutex g_gateMutex;
std::condition_variable g_gateChanged;
long g_gate = 0;
long g_arrived = 0;

void threadStart()
{
    t_copy.construct();
    ++g_started;
}

void threadEnd()
{
    t_copy.destroy();
    ++g_ended;
}

const rt::ModuleHooks hooks { "STRESSMOD", nullptr, nullptr, threadStart, threadEnd };
RT_MODULE(hooks);

}

#define STRESS_EXPORT extern "C" __attribute__((visibility("default")))

// A procedure to START: it waits at the gate, then uses the thread's copy,
// which must exist.
STRESS_EXPORT void stressWork()
{
    {
        std::unique_lock lock(g_gateMutex);
        const long wave = g_gate;
        ++g_arrived;
        g_gateChanged.notify_all();
        g_gateChanged.wait_for(lock, kPatience, [&] { return g_gate != wave; });
    }
    if (t_copy.exists() && ++t_copy->uses == 1)
        ++g_worked;
}

// Waits until `threads` have come to the gate in all; false after the patience.
STRESS_EXPORT bool stressAwaitArrivals(long threads)
{
    std::unique_lock lock(g_gateMutex);
    return g_gateChanged.wait_for(lock, kPatience, [&] { return g_arrived >= threads; });
}

STRESS_EXPORT void stressOpenGate()
{
    std::lock_guard lock(g_gateMutex);
    ++g_gate;
    g_gateChanged.notify_all();
}

STRESS_EXPORT long stressStarted() { return g_started; }
STRESS_EXPORT long stressEnded() { return g_ended; }
STRESS_EXPORT long stressWorked() { return g_worked; }
