#include "Thread.h"

#include "EventQueue.h"
#include "PerThread.h"
#include "RuntimeInternal.h"
#include "Trace.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <semaphore>
#include <string>

#include <pthread.h>
#include <unistd.h>

namespace rt {

namespace {

constexpr std::size_t kStackFloor = 1024 * 1024;
// How long a module's unloading waits for started threads before it gives
// up on them (see detail::awaitStartedThreads), in milliseconds.
std::atomic<std::chrono::milliseconds::rep> g_exitGrace { std::chrono::milliseconds(std::chrono::seconds(10)).count() };

// Initial-exec, as the event queue's own (EventQueue.cpp): read on every NOTIFY.
[[gnu::tls_model("initial-exec")]] thread_local long t_number = 0;
std::atomic<long> g_nextNumber { 2 };

struct Threads {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<long> running; // START order
    std::vector<long> listeners;
};

Threads& threads()
{
    static Threads* t = new Threads;
    return *t;
}

struct StartInfo {
    long number = 0;
    Procedure0 procedure0 = nullptr;
    Procedure1 procedure1 = nullptr;
    std::string param;
    // Set while the journal is on: the new thread then waits on `go` until
    // START has written its line. Untraced, it runs at once.
    bool awaitTrace = false;
    std::binary_semaphore go { 0 };
    // The starter and the new thread each drop one when done with it; the
    // last one frees it, so the starter's release() never runs on freed
    // memory when a short procedure ends before release() has returned.
    std::atomic<int> users { 2 };
};

void leave(StartInfo* info)
{
    if (info->users.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete info;
}

void threadEnded(long number)
{
    {
        auto& t = threads();
        std::lock_guard lock(t.mutex);
        std::erase(t.running, number);
        std::erase(t.listeners, number);
        // Queued under the lock, before anyone can see the thread ended
        // (isRunning, waitForThread): a listener that asked first finds the
        // notice in its queue, never later among what it does next. The
        // queues' locks are never held while this one is taken.
        for (long listener : t.listeners) {
            Event e;
            e.event = EVENT::ThreadEnded;
            e.notifyThread = number;
            e.param = number;
            postEvent(listener, std::move(e));
        }
    }
    // With the lock free, a woken waiter does not block on it at once; the
    // table is never destroyed, so its condition variable outlives this.
    threads().ended.notify_all();
}

void* threadMain(void* arg)
{
    auto* info = static_cast<StartInfo*>(arg);
    t_number = info->number;
    // START writes its trace line first, so that it comes before anything
    // this thread writes.
    if (info->awaitTrace)
        info->go.acquire();

    detail::runThreadStartHooks();
    if (info->procedure1)
        info->procedure1(info->param.c_str());
    else if (info->procedure0)
        info->procedure0();
    detail::runThreadEndHooks();
    detail::runThreadExitFunctions();

    long number = info->number;
    leave(info);
    trace::write("END", {});
    detail::closeQueue(number);
    threadEnded(number);
    return nullptr;
}

std::string startText(const std::string& number, const char* exportName, std::size_t stackBytes)
{
    return number + ' ' + (exportName ? exportName : "") + " stack=" + std::to_string(stackBytes);
}

long start(const char* exportName, StartInfo* info, std::size_t stackBytes, bool withParam)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete info;
        return 0;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, effectiveStackSize(stackBytes));

    long number = g_nextNumber.fetch_add(1);
    info->number = number;
    detail::openQueue(number);
    {
        auto& t = threads();
        std::lock_guard lock(t.mutex);
        t.running.push_back(number);
    }

    // Asked once: a journal switched on while the thread starts may see
    // this thread's first lines before START's own.
    const bool traced = trace::enabled();
    info->awaitTrace = traced;
    pthread_t handle;
    int rc = pthread_create(&handle, &attr, threadMain, info);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        {
            auto& t = threads();
            std::lock_guard lock(t.mutex);
            std::erase(t.running, number);
        }
        detail::closeQueue(number);
        if (traced)
            trace::write("START", startText("0", exportName, stackBytes) + " failed");
        delete info;
        return 0;
    }

    if (traced) {
        std::string rest = startText(std::to_string(number), exportName, stackBytes);
        if (withParam)
            rest += " param=" + trace::quote(info->param);
        trace::write("START", rest);
        info->go.release();
    }
    leave(info);
    return number;
}

__attribute__((constructor)) void numberMainThread()
{
    t_number = 1;
    detail::openQueue(1);
}

void foreignThreadExits(void* number)
{
    long n = reinterpret_cast<long>(number);
    detail::closeQueue(n);
    auto& t = threads();
    std::lock_guard lock(t.mutex);
    std::erase(t.listeners, n);
}

}

long START(const char* exportName, Procedure0 procedure, std::size_t stackBytes)
{
    auto* info = new StartInfo;
    info->procedure0 = procedure;
    return start(exportName, info, stackBytes, false);
}

long START(const char* exportName, Procedure1 procedure, std::size_t stackBytes, std::string_view param)
{
    auto* info = new StartInfo;
    info->procedure1 = procedure;
    info->param = std::string(param);
    return start(exportName, info, stackBytes, true);
}

long THREAD()
{
    if (t_number == 0) {
        // A thread the runtime did not start: numbered now, with a queue
        // that goes when the thread exits. It runs no module hooks.
        t_number = g_nextNumber.fetch_add(1);
        detail::openQueue(t_number);
        atThreadExit(foreignThreadExits, reinterpret_cast<void*>(t_number));
    }
    return t_number;
}

std::size_t effectiveStackSize(std::size_t requested)
{
    std::size_t size = std::max(requested, kStackFloor);
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (page > 0)
        size = (size + page - 1) / page * page;
    return size;
}

std::vector<long> runningThreads()
{
    auto& t = threads();
    std::lock_guard lock(t.mutex);
    return t.running;
}

bool isRunning(long thread)
{
    auto& t = threads();
    std::lock_guard lock(t.mutex);
    return std::find(t.running.begin(), t.running.end(), thread) != t.running.end();
}

bool waitForThread(long thread, std::chrono::milliseconds timeout)
{
    auto& t = threads();
    std::unique_lock lock(t.mutex);
    return t.ended.wait_for(
        lock, timeout, [&] { return std::find(t.running.begin(), t.running.end(), thread) == t.running.end(); });
}

bool waitForAllThreads(std::chrono::milliseconds timeout)
{
    auto& t = threads();
    std::unique_lock lock(t.mutex);
    return t.ended.wait_for(lock, timeout, [&] { return t.running.empty(); });
}

void setExitGrace(std::chrono::milliseconds grace) { g_exitGrace = grace.count(); }

void notifyThreadEnds()
{
    long self = THREAD();
    auto& t = threads();
    std::lock_guard lock(t.mutex);
    if (std::find(t.listeners.begin(), t.listeners.end(), self) == t.listeners.end())
        t.listeners.push_back(self);
}

namespace detail {

// Module code must not be torn down under a running thread: a module's
// unloading (at process end, or dlclose) first waits for every started
// thread but the calling one. A host that unloads without waiting for its
// threads gets a grace period; threads still running after it are reported
// and the process ends at once, with failure, rather than run on destroyed
// modules.
void awaitStartedThreads()
{
    long self = t_number;
    auto& t = threads();
    std::unique_lock lock(t.mutex);
    auto othersEnded = [&] {
        return std::all_of(t.running.begin(), t.running.end(), [&](long n) { return n == self; });
    };
    if (t.ended.wait_for(lock, std::chrono::milliseconds(g_exitGrace.load()), othersEnded))
        return;
    std::string list;
    for (long n : t.running) {
        if (n != self)
            list += ' ' + std::to_string(n);
    }
    lock.unlock();
    trace::write("EXIT", "running=" + list.substr(1));
    std::fprintf(stderr, "qurvo runtime: a module was unloaded while started threads were running:%s\n", list.c_str());
    std::fflush(stderr);
    ::_exit(EXIT_FAILURE);
}

}

}
