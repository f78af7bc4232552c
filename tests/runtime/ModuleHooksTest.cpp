/*
 * Checks which module hooks run, on which thread and in what order, as modules are attached and
 * detached around started threads. Hooks and procedures append their label and thread number to
 * one log behind a mutex; a test takes the whole log and compares it, or first narrows it to one
 * thread. Two signals hold a thread inside its procedure while a test attaches or detaches a
 * module. The registry outlives a single test, so whatever a test attaches is detached again
 * before it ends.
 */
#include "runtime/ModuleHooks.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace rt;
using rttest::kPatience;

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_log;

// Adds an entry such as "A.startup@1": the label, an "@" and the number of the thread that runs
// the hook. The lock is needed because started threads and the test's own thread write here at the
// same time.
void note(const std::string& what)
{
    std::lock_guard lock(g_logMutex);
    g_log.push_back(what + "@" + std::to_string(THREAD()));
}

std::vector<std::string> takeLog()
{
    std::lock_guard lock(g_logMutex);
    // The exchange leaves an empty log behind, so the next call returns only what was noted since.
    return std::exchange(g_log, {});
}

// The entries of the log made on thread `n`.
std::vector<std::string> onThread(const std::vector<std::string>& log, long n)
{
    std::vector<std::string> out;
    // The "@" belongs to the suffix so that numbers match whole: for n = 2, "proc@12" ends in
    // "12", not in "@2", and is left out.
    std::string suffix = "@" + std::to_string(n);
    for (const auto& e : log) {
        // The size test comes first because the subtraction is unsigned and would wrap for an
        // entry shorter than the suffix.
        if (e.size() > suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e.substr(0, e.size() - suffix.size()));
    }
    return out;
}

// Declared ahead of its definition because the two refer to each other: aStartup needs hooksA, and
// the initializer of hooksA names aStartup.
extern const ModuleHooks hooksA;
void aStartup()
{
    // Registers before noting, which is why "A.threadStart" stands ahead of "A.startup" in the
    // log.
    moduleInit(hooksA);
    note("A.startup");
}
const ModuleHooks hooksA { "A", aStartup, [] { note("A.shutdown"); }, [] { note("A.threadStart"); },
    [] { note("A.threadEnd"); } };

// No start-up hook: the runtime registers it all the same.
const ModuleHooks hooksB { "B", nullptr, [] { note("B.shutdown"); }, [] { note("B.threadStart"); },
    [] { note("B.threadEnd"); } };

const ModuleHooks hooksC { "C", nullptr, [] { note("C.shutdown"); }, [] { note("C.threadStart"); },
    [] { note("C.threadEnd"); } };

// Both signals are shared by two tests, so each raise has to be matched by one wait.
rttest::Signal g_release;
rttest::Signal g_started;

void procedure() { note("proc"); }
void heldProcedure()
{
    // Noted before the signal is raised, so "proc" is already in the log when a test returns from
    // g_started.wait().
    note("proc");
    g_started.raise();
    g_release.wait();
}

class ModuleHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counts are compared with this base, not with zero, because the test program may hold
        // other registered modules.
        baseCount = registeredModuleCount();
        takeLog();
    }
    int baseCount = 0;
};

}

TEST_F(ModuleHooksTest, LoadRunStartedThreadAndUnloadInOrder)
{
    moduleAttached(hooksA);
    moduleAttached(hooksB);
    EXPECT_EQ(registeredModuleCount(), baseCount + 2);
    // moduleInit inside A's start-up runs A's thread start on the loading thread.
    EXPECT_EQ(takeLog(), (std::vector<std::string> { "A.threadStart@1", "A.startup@1", "B.threadStart@1" }));

    trace::startCapture();
    long n = START("TEST:HOOKS", procedure, 25000);
    // The end hooks run on the started thread, so the log is complete only after the thread has
    // ended.
    ASSERT_TRUE(waitForThread(n, kPatience));
    trace::stopCapture();
    // The end hooks run in the reverse of the start order: A, B going in and B, A coming out.
    EXPECT_EQ(onThread(takeLog(), n),
        (std::vector<std::string> { "A.threadStart", "B.threadStart", "proc", "B.threadEnd", "A.threadEnd" }));
    auto lines = trace::captured();
    ASSERT_FALSE(lines.empty());
    // END is the last line traced, so no line of this thread or another may follow it in the
    // capture.
    EXPECT_EQ(lines.back(), std::to_string(n) + " END");

    // Each detach runs the module's shutdown and then its thread end on the detaching thread, here
    // thread 1.
    moduleDetached(hooksB);
    moduleDetached(hooksA);
    EXPECT_EQ(
        takeLog(), (std::vector<std::string> { "B.shutdown@1", "B.threadEnd@1", "A.shutdown@1", "A.threadEnd@1" }));
    EXPECT_EQ(registeredModuleCount(), baseCount);
}

TEST_F(ModuleHooksTest, RegisteringTwiceRunsThreadStartOnce)
{
    moduleAttached(hooksB);
    // The module is already registered here, so this call neither raises the count nor runs the
    // thread start again.
    moduleInit(hooksB);
    EXPECT_EQ(registeredModuleCount(), baseCount + 1);
    moduleDetached(hooksB);
    moduleDetached(hooksB); // already gone: nothing runs
    EXPECT_EQ(takeLog(), (std::vector<std::string> { "B.threadStart@1", "B.shutdown@1", "B.threadEnd@1" }));
}

TEST_F(ModuleHooksTest, AModuleLoadedLaterServesOnlyThreadsStartedAfter)
{
    moduleAttached(hooksA);
    long early = START("TEST:HELD", heldProcedure, 25000);
    // Once this returns, the early thread is past its start hooks, so attaching C below cannot
    // reach them.
    ASSERT_TRUE(g_started.wait());
    moduleAttached(hooksC);
    long late = START("TEST:HOOKS", procedure, 25000);
    // The late thread runs to its end while the early one is still held, with both modules
    // attached throughout.
    ASSERT_TRUE(waitForThread(late, kPatience));
    g_release.raise();
    ASSERT_TRUE(waitForThread(early, kPatience));
    auto log = takeLog();
    // C is registered by the time this thread ends, yet its end hook stays out because its start
    // hook never ran here.
    EXPECT_EQ(onThread(log, early), (std::vector<std::string> { "A.threadStart", "proc", "A.threadEnd" }));
    EXPECT_EQ(onThread(log, late),
        (std::vector<std::string> { "A.threadStart", "C.threadStart", "proc", "C.threadEnd", "A.threadEnd" }));
    moduleDetached(hooksC);
    moduleDetached(hooksA);
    takeLog();
}

TEST_F(ModuleHooksTest, UnloadingWaitsForStartedThreadsToEnd)
{
    moduleAttached(hooksC);
    long n = START("TEST:HELD", heldProcedure, 25000);
    ASSERT_TRUE(g_started.wait());
    // Released only once the unloading has begun (or is about to).
    std::thread releaser([] {
        // Noted before the raise, so that "release" is in the log ahead of the end hook it lets
        // run.
        note("release");
        g_release.raise();
    });
    // Detaching blocks this thread until the held one has ended. The release therefore has to come
    // from another thread, or neither would get any further.
    moduleDetached(hooksC);
    releaser.join();
    EXPECT_FALSE(isRunning(n));
    auto log = takeLog();
    // The releaser's number is not known beforehand, so it is read back from its own entry:
    // "release@" has 8 characters, and "release@7" gives 7.
    long foreign = 0;
    for (const auto& e : log) {
        if (e.rfind("release@", 0) == 0)
            foreign = std::stol(e.substr(8));
    }
    // The thread ran its end hooks before the module's shutdown began.
    EXPECT_EQ(log,
        (std::vector<std::string> { "C.threadStart@1", "C.threadStart@" + std::to_string(n),
            "proc@" + std::to_string(n), "release@" + std::to_string(foreign), "C.threadEnd@" + std::to_string(n),
            "C.shutdown@1", "C.threadEnd@1" }));
}

// Detaches C from inside a thread that ran C's start hook. Noting "proc" afterwards shows that the
// hooks finished within the call.
void unloadsC()
{
    moduleDetached(hooksC);
    note("proc");
}

TEST_F(ModuleHooksTest, AModuleUnloadedOnAStartedThreadEndsThereOnce)
{
    moduleAttached(hooksC);
    long n = START("TEST:UNLOAD", unloadsC, 25000);
    ASSERT_TRUE(waitForThread(n, kPatience));
    auto log = takeLog();
    // C.threadEnd appears once, within the detach; the thread's normal end adds no second one.
    EXPECT_EQ(onThread(log, n), (std::vector<std::string> { "C.threadStart", "C.shutdown", "C.threadEnd", "proc" }));
    // The loading thread ran C's start hook but gets no end hook, because the module was detached
    // on another thread.
    EXPECT_EQ(onThread(log, 1), (std::vector<std::string> { "C.threadStart" }));
    EXPECT_EQ(registeredModuleCount(), baseCount);
}

TEST_F(ModuleHooksTest, ForeignThreadsRunNoHooks)
{
    moduleAttached(hooksB);
    long foreign = 0;
    std::thread t([&] {
        // Asks for the number on the foreign thread itself; the test reads it only after the join.
        foreign = THREAD();
        note("work");
    });
    t.join();
    // Detached before the log is taken, so a B hook run on the foreign thread at any point up to
    // here would show.
    moduleDetached(hooksB);
    EXPECT_EQ(onThread(takeLog(), foreign), (std::vector<std::string> { "work" }));
}
