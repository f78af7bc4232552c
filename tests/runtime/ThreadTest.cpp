/*
 * Checks how threads are started, numbered, measured, traced and waited for. The procedures leave
 * what they saw in globals, which a test reads after waiting for the thread to end. A gate holds a
 * procedure open where a test has to look at a running thread. Threads made without START get
 * numbers too, but are not listed as running.
 */
#include "runtime/Cp1252.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>

using namespace rt;
using rttest::kPatience;

namespace {

rttest::Signal g_gate;
std::atomic<long> g_seenNumber { 0 };
std::atomic<bool> g_passedGate { false };

void gatedProcedure()
{
    g_seenNumber = THREAD();
    // Keeps the result of the wait, so the test can tell that the gate was really raised.
    g_passedGate = g_gate.wait();
}

std::atomic<std::size_t> g_stackSize { 0 };

void measureStack()
{
    pthread_attr_t attr;
    std::size_t size = 0;
    // The attributes are destroyed only if they were filled in. On failure the size stays 0, which
    // the test's lower bound rejects.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    g_stackSize = size;
}

std::string g_param;

void takesParam(const char* cp1252)
{
    // Copied into a string, so the test can compare the text after the thread has gone.
    g_param = cp1252;
    trace::write("CALL", "TEST:PARAM");
}

void doesNothing() { }

}

TEST(Thread, TheMainThreadIsOne) { EXPECT_EQ(THREAD(), 1); }

TEST(Thread, StartReturnsTheNewNumberBeforeTheProcedureEnds)
{
    g_passedGate = false;
    long n = START("TEST:GATED", gatedProcedure, 25000);
    ASSERT_GT(n, 1);
    // The procedure is held at the gate until START has returned.
    EXPECT_TRUE(isRunning(n));
    // A snapshot: it has to be fetched again after the thread has ended.
    auto running = runningThreads();
    EXPECT_NE(std::find(running.begin(), running.end(), n), running.end());
    g_gate.raise();
    ASSERT_TRUE(waitForThread(n, kPatience));
    EXPECT_TRUE(g_passedGate);
    EXPECT_EQ(g_seenNumber, n);
    EXPECT_FALSE(isRunning(n));
    running = runningThreads();
    EXPECT_EQ(std::find(running.begin(), running.end(), n), running.end());
}

TEST(Thread, NumbersFollowOneAnother)
{
    long a = START("TEST:NOTHING", doesNothing, 25000);
    long b = START("TEST:NOTHING", doesNothing, 25000);
    long c = START("TEST:NOTHING", doesNothing, 25000);
    EXPECT_GT(a, 1);
    // Holds as long as no other thread takes a number between these starts, so nothing else may
    // run beside this test.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_TRUE(waitForAllThreads(kPatience));
    EXPECT_TRUE(runningThreads().empty());
}

TEST(Thread, RequestedStackIsAMinimumAboveAFloor)
{
    constexpr std::size_t MiB = 1024 * 1024;
    for (std::size_t requested : { std::size_t(0), std::size_t(25000), MiB - 1, 3 * MiB + 5 }) {
        // Works out the least size allowed: 25000 gives 1 MiB, while 3 MiB + 5 stays as requested.
        std::size_t floor = std::max(requested, MiB);
        EXPECT_GE(effectiveStackSize(requested), floor) << requested;
        // Reset so that the size measured in the round before cannot satisfy this one.
        g_stackSize = 0;
        long n = START("TEST:STACK", measureStack, requested);
        ASSERT_TRUE(waitForThread(n, kPatience));
        EXPECT_GE(g_stackSize.load(), floor) << "requested " << requested;
    }
    EXPECT_EQ(effectiveStackSize(25000), MiB);
}

TEST(Thread, StartAndEndAreTraced)
{
    trace::startCapture();
    long n = START("TEST:PARAM", takesParam, 25000, "año \"x\""_cp);
    ASSERT_TRUE(waitForThread(n, kPatience));
    trace::stopCapture();
    EXPECT_EQ(g_param, std::string("año \"x\""_cp));
    std::string id = std::to_string(n);
    // The trace gives the stack as requested, 25000, not the larger size in effect. The parameter
    // arrives in the code page but is traced as UTF-8, with its quotes escaped.
    std::vector<std::string> expected = {
        "1 START " + id + " TEST:PARAM stack=25000 param=\"año \\\"x\\\"\"",
        id + " CALL TEST:PARAM",
        id + " END",
    };
    EXPECT_EQ(trace::captured(), expected);

    trace::startCapture();
    long m = START("TEST:NOTHING", doesNothing, 4096);
    ASSERT_TRUE(waitForThread(m, kPatience));
    trace::stopCapture();
    // Without a parameter the line ends after the stack size. The lines of the first capture must
    // no longer be there.
    expected = { "1 START " + std::to_string(m) + " TEST:NOTHING stack=4096", std::to_string(m) + " END" };
    EXPECT_EQ(trace::captured(), expected);
}

TEST(Thread, ForeignThreadsGetTheirOwnNumberOnFirstUse)
{
    long first = 0, again = 0, other = 0;
    std::thread a([&] {
        first = THREAD();
        again = THREAD();
    });
    a.join();
    std::thread b([&] { other = THREAD(); });
    b.join();
    EXPECT_GT(first, 1);
    EXPECT_EQ(again, first);
    // The first thread has already ended, yet its number is not given out again.
    EXPECT_GT(other, first);
    auto running = runningThreads();
    EXPECT_EQ(std::find(running.begin(), running.end(), first), running.end());
    EXPECT_EQ(THREAD(), 1);
}

TEST(Thread, WaitingForAThreadThatRunsTimesOutHonestly)
{
    long n = START("TEST:GATED", gatedProcedure, 25000);
    // A zero timeout only asks about the present state. The gate still holds the thread, so the
    // answer is false.
    EXPECT_FALSE(waitForThread(n, std::chrono::milliseconds(0)));
    EXPECT_FALSE(waitForAllThreads(std::chrono::milliseconds(0)));
    g_gate.raise();
    EXPECT_TRUE(waitForThread(n, kPatience));
    EXPECT_TRUE(waitForAllThreads(kPatience));
}
