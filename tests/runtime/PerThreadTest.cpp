/*
 * Checks how long the per-thread copies live, both those made by a module's thread-start hook and
 * those made on first use. A counter of live objects and a weak pointer show whether a copy has
 * gone. The procedures leave their findings in one shared record, which the tests read only after
 * the writing thread has ended. A small log gives the order of end hooks and exit functions.
 */
#include "runtime/ModuleHooks.h"
#include "runtime/PerThread.h"
#include "runtime/Thread.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace rt;
using rttest::kPatience;

namespace {

struct Counted {
    // Atomic because copies come and go on several threads. The tests compare it with its value at
    // their start.
    static inline std::atomic<int> alive { 0 };
    int value = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

thread_local PerThread<Counted> t_hooked;
thread_local PerThread<Counted> t_lazy;

std::mutex g_logMutex;
std::vector<std::string> g_log;
void note(const std::string& s)
{
    std::lock_guard lock(g_logMutex);
    g_log.push_back(s);
}

// Ties t_hooked to the thread hooks: made when a thread starts, destroyed when it ends. Start-up
// and shutdown are null, as nothing is needed there.
const ModuleHooks hooks { "PT", nullptr, nullptr, [] { t_hooked.construct(); },
    [] {
        note("threadEnd");
        t_hooked.destroy();
    } };

struct Seen {
    bool existedAtStart = false;
    // Starts at -1 so that the 0 of a fresh copy can be told from a value that was never read.
    int valueAtStart = -1;
    // Weak, so that holding it here does not keep the thread's copy alive.
    std::weak_ptr<Counted> weak;
};
Seen g_seen;

void usesHooked()
{
    g_seen.existedAtStart = t_hooked.exists();
    g_seen.valueAtStart = t_hooked->value;
    t_hooked->value = 9;
    g_seen.weak = t_hooked.shared();
}

void usesLazy()
{
    // Asked before the first use, because the arrow on the next line makes the copy.
    g_seen.existedAtStart = t_lazy.exists();
    t_lazy->value = 3;
    g_seen.weak = t_lazy.shared();
    atThreadExit([](void*) { note("exitFunction"); }, nullptr);
}

}

TEST(PerThread, EveryStartedThreadHasItsOwnCopyFromItsHooks)
{
    int before = Counted::alive;
    moduleAttached(hooks);
    ASSERT_TRUE(t_hooked.exists()); // the loading thread's copy
    t_hooked->value = 5;
    EXPECT_EQ(Counted::alive, before + 1);

    long n = START("TEST:PERTHREAD", usesHooked, 25000);
    ASSERT_TRUE(waitForThread(n, kPatience));
    EXPECT_TRUE(g_seen.existedAtStart);
    EXPECT_EQ(g_seen.valueAtStart, 0);
    EXPECT_TRUE(g_seen.weak.expired());
    // The started thread wrote 9 into its own copy, so the 5 set here must still stand.
    EXPECT_EQ(t_hooked->value, 5);
    EXPECT_EQ(Counted::alive, before + 1);

    moduleDetached(hooks);
    EXPECT_FALSE(t_hooked.exists());
    EXPECT_EQ(Counted::alive, before);
    std::lock_guard lock(g_logMutex);
    g_log.clear();
}

TEST(PerThread, ACopyMadeOnFirstUseGoesWhenTheThreadEnds)
{
    int before = Counted::alive;
    {
        std::lock_guard lock(g_logMutex);
        g_log.clear();
    }
    moduleAttached(hooks);
    long n = START("TEST:LAZY", usesLazy, 25000);
    ASSERT_TRUE(waitForThread(n, kPatience));
    EXPECT_FALSE(g_seen.existedAtStart);
    EXPECT_TRUE(g_seen.weak.expired());
    moduleDetached(hooks);
    EXPECT_EQ(Counted::alive, before);
    {
        // Exit functions run after the thread-end hooks.
        std::lock_guard lock(g_logMutex);
        // The first two entries come from the started thread; the last is this thread's end hook,
        // run by the detach.
        EXPECT_EQ(g_log, (std::vector<std::string> { "threadEnd", "exitFunction", "threadEnd" }));
        g_log.clear();
    }

    // No module is attached now and the thread is foreign, so no "threadEnd" is noted. The lazy
    // copy and the exit function must still be dealt with when it ends.
    std::thread foreign([] { usesLazy(); });
    foreign.join();
    EXPECT_FALSE(g_seen.existedAtStart);
    EXPECT_TRUE(g_seen.weak.expired());
    EXPECT_EQ(Counted::alive, before);
    std::lock_guard lock(g_logMutex);
    EXPECT_EQ(g_log, (std::vector<std::string> { "exitFunction" }));
    g_log.clear();
}
