// A module for the thread-end stress test, opened with dlopen as the host
// opens libqurvo.so: each thread's copy of a per-thread variable is made by
// the thread-start hook and destroyed by the thread-end hook, and the hooks
// count themselves.

#include "runtime/ModuleHooks.h"
#include "runtime/PerThread.h"

#include <atomic>

namespace {

struct Copy {
    long uses = 0;
};

thread_local rt::PerThread<Copy> t_copy;
std::atomic<long> g_started { 0 };
std::atomic<long> g_ended { 0 };
std::atomic<long> g_worked { 0 };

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

// A procedure to START: it uses the thread's copy, which must exist.
STRESS_EXPORT void stressWork()
{
    if (t_copy.exists() && ++t_copy->uses == 1)
        ++g_worked;
}

STRESS_EXPORT long stressStarted() { return g_started; }
STRESS_EXPORT long stressEnded() { return g_ended; }
STRESS_EXPORT long stressWorked() { return g_worked; }
