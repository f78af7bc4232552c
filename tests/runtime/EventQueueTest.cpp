/*
 * Checks that events reach a thread's queue in order, wake the thread that waits for them, and are
 * refused once their target has ended. The tests run on the thread the runtime numbers 1, which is
 * why expected traces begin with 1 and started threads send to 1. Threads begun with START run
 * plain functions or lambdas without captures, so signals and results pass through globals or
 * statics. The tests read those results after waitForThread has reported the thread's end. Traces
 * are captured from before the first send until just before the lines are compared.
 */
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>

using namespace rt;
using rttest::kPatience;

namespace {

constexpr int kNotifications = 200;

// Empties the calling thread's queue without waiting, since takeEvent returns an empty result as
// soon as nothing is queued.
void drain()
{
    while (takeEvent()) { }
}

// A timeout makes poll return 0 and a failure -1, and both count as not readable. With timeoutMs 0
// it looks at the present state without waiting.
bool readable(int fd, int timeoutMs)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

// The param repeats sender and code, so the receiver can tell whether an event's fields belong
// together: thread 3 sending code 17 gives 3017. Codes must stay below 1000 for the two parts not
// to mix.
void notifyMany()
{
    for (int k = 1; k <= kNotifications; ++k)
        NOTIFY(k, 1, THREAD() * 1000 + k);
}

// Guards g_received, which the receiving thread fills and the test clears and reads.
std::mutex g_mutex;
std::vector<Event> g_received;
rttest::Signal g_ready;
rttest::Signal g_go;

// Nobody waits for it to start: a signal raised here would be left for the
// next test that waits on one.
void receiveUntilClosed()
{
    for (;;) {
        auto e = waitEvent(kPatience);
        if (!e)
            return;
        std::lock_guard lock(g_mutex);
        g_received.push_back(*e);
        // Tested after the push, so the closing event is itself among those received.
        if (e->event == EVENT::CloseWindow)
            return;
    }
}

// The starting values are ones the test would fail on, so a listener that gives up without seeing
// the end cannot pass for one that saw it.
std::atomic<long> g_endedParam { 0 };
std::atomic<bool> g_endedStillRunning { true };
std::atomic<long> g_target { 0 };

// Asks for the notices before raising g_ready, so a thread started after that signal cannot end
// unnoticed. Ends of threads other than g_target are passed over.
void listenForEnds()
{
    notifyThreadEnds();
    g_ready.raise();
    while (auto e = waitEvent(kPatience)) {
        if (e->event == EVENT::ThreadEnded && e->param == g_target) {
            g_endedParam = e->param;
            g_endedStillRunning = isRunning(e->param);
            return;
        }
    }
}

void doesNothing() { }

// The tests share one thread and therefore one queue; draining on both sides keeps events left by
// a failed test from being counted in the next.
class EventQueueTest : public ::testing::Test {
protected:
    void SetUp() override { drain(); }
    void TearDown() override { drain(); }
};

}

TEST_F(EventQueueTest, PostToTheOwnWindowIsQueuedInOrder)
{
    trace::startCapture();
    POST(EVENT::User + 1);
    POST(EVENT::User + 2, 7);
    EXPECT_TRUE(POST(EVENT::User + 3, 0, 0)); // thread 0: the current one
    trace::stopCapture();
    EXPECT_EQ(pendingEvents(), 3u);
    // Declarators are initialized from left to right, so a holds the event posted first.
    auto a = takeEvent(), b = takeEvent(), c = takeEvent();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->event, EVENT::User + 1);
    EXPECT_EQ(a->control, 0);
    EXPECT_EQ(a->window, 0u);
    EXPECT_EQ(b->event, EVENT::User + 2);
    EXPECT_EQ(b->control, 7);
    EXPECT_EQ(c->event, EVENT::User + 3);
    EXPECT_FALSE(takeEvent());
    EXPECT_FALSE(waitEvent(std::chrono::milliseconds(0)));
    // EVENT::User is 1024, hence 1025 to 1027. Leaving out the target and passing 0 both trace as
    // to=1.
    EXPECT_EQ(trace::captured(),
        (std::vector<std::string> {
            "1 POST 1025 control=0 to=1", "1 POST 1026 control=7 to=1", "1 POST 1027 control=0 to=1" }));
}

// The two senders may interleave in whatever way; the order is checked within each sender's own
// codes.
TEST_F(EventQueueTest, NotificationsFromTwoThreadsKeepEachSendersOrder)
{
    long a = START("TEST:NOTIFY", notifyMany, 25000);
    long b = START("TEST:NOTIFY", notifyMany, 25000);
    std::map<long, std::vector<int>> codes;
    for (int i = 0; i < 2 * kNotifications; ++i) {
        auto e = waitEvent(kPatience);
        ASSERT_TRUE(e) << "only " << i << " notifications came";
        ASSERT_EQ(e->event, EVENT::Notify);
        EXPECT_EQ(e->param, e->notifyThread * 1000 + e->notifyCode);
        codes[e->notifyThread].push_back(e->notifyCode);
    }
    ASSERT_TRUE(waitForThread(a, kPatience));
    ASSERT_TRUE(waitForThread(b, kPatience));
    std::vector<int> expected;
    for (int k = 1; k <= kNotifications; ++k)
        expected.push_back(k);
    // Checked before the lookups below, because codes[a] would itself insert a key that is not
    // there.
    EXPECT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[a], expected);
    EXPECT_EQ(codes[b], expected);
}

TEST_F(EventQueueTest, NotifyIsTracedBySenderWithTargetAndParam)
{
    trace::startCapture();
    long n = START(
        "TEST:ONE", [] { NOTIFY(2, 1, 33); }, 25000);
    auto e = waitEvent(kPatience);
    // Waiting for the sender to end before the capture stops leaves it time to write its trace
    // line.
    ASSERT_TRUE(waitForThread(n, kPatience));
    trace::stopCapture();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->notifyCode, 2);
    EXPECT_EQ(e->notifyThread, n);
    EXPECT_EQ(e->param, 33);
    auto lines = trace::captured();
    std::string id = std::to_string(n);
    // Searched for rather than compared with the whole capture, which also takes in lines of other
    // calls such as START.
    EXPECT_NE(std::find(lines.begin(), lines.end(), id + " NOTIFY 2 to=1 param=33"), lines.end());
}

// Nothing waits here for the new thread to be running: its queue must accept events as soon as
// START has returned its number.
TEST_F(EventQueueTest, EventsPostedRightAfterStartReachTheNewThread)
{
    {
        // The inner block frees the mutex before the thread starts. Held any longer, it would
        // block the receiver at its first push while this test waits for it to end.
        std::lock_guard lock(g_mutex);
        g_received.clear();
    }
    trace::startCapture();
    long n = START("TEST:RECEIVE", receiveUntilClosed, 25000);
    EXPECT_TRUE(POST(EVENT::User + 5, 3, n));
    EXPECT_TRUE(NOTIFY(7, n, -2));
    EXPECT_TRUE(POST(EVENT::CloseWindow, 0, n));
    ASSERT_TRUE(waitForThread(n, kPatience));
    trace::stopCapture();
    std::lock_guard lock(g_mutex);
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[0].event, EVENT::User + 5);
    EXPECT_EQ(g_received[0].control, 3);
    EXPECT_EQ(g_received[1].event, EVENT::Notify);
    EXPECT_EQ(g_received[1].notifyCode, 7);
    EXPECT_EQ(g_received[1].notifyThread, 1);
    EXPECT_EQ(g_received[1].param, -2);
    EXPECT_EQ(g_received[2].event, EVENT::CloseWindow);
    auto lines = trace::captured();
    std::string id = std::to_string(n);
    std::vector<std::string> mine;
    // Keeps the lines traced by thread 1. The space in the prefix matters: without it, lines of
    // thread 12 would match as well.
    for (const auto& l : lines) {
        if (l.rfind("1 ", 0) == 0)
            mine.push_back(l);
    }
    EXPECT_EQ(mine,
        (std::vector<std::string> { "1 START " + id + " TEST:RECEIVE stack=25000", "1 POST 1029 control=3 to=" + id,
            "1 NOTIFY 7 to=" + id + " param=-2", "1 POST 513 control=0 to=" + id }));
}

TEST_F(EventQueueTest, EventsForUnknownOrEndedThreadsAreDropped)
{
    long ended = START("TEST:NOTHING", doesNothing, 25000);
    ASSERT_TRUE(waitForThread(ended, kPatience));
    // A number given to a thread that START did not begin; the join makes it readable here, and by
    // then that thread has ended.
    long foreign = 0;
    std::thread t([&] { foreign = THREAD(); });
    t.join();

    trace::startCapture();
    EXPECT_FALSE(POST(EVENT::User, 0, 999999));
    EXPECT_FALSE(NOTIFY(1, 999999, 4));
    EXPECT_FALSE(POST(EVENT::User, 0, ended));
    EXPECT_FALSE(NOTIFY(1, foreign, 0));
    Event plain;
    plain.event = EVENT::User;
    // A bare postEvent is refused like the others but leaves no trace, so five refused sends give
    // four expected lines.
    EXPECT_FALSE(postEvent(ended, plain));
    trace::stopCapture();
    std::string e = std::to_string(ended), f = std::to_string(foreign);
    EXPECT_EQ(trace::captured(),
        (std::vector<std::string> { "1 POST 1024 control=0 to=999999 dropped", "1 NOTIFY 1 to=999999 param=4 dropped",
            "1 POST 1024 control=0 to=" + e + " dropped", "1 NOTIFY 1 to=" + f + " param=0 dropped" }));
    EXPECT_EQ(pendingEvents(), 0u);
}

TEST_F(EventQueueTest, WakeFdIsReadableExactlyWhileEventsWait)
{
    int fd = wakeFd();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(wakeFd(), fd);
    EXPECT_FALSE(readable(fd, 0));

    // The sender has ended before the descriptor is polled, so both events are queued and a
    // timeout of 0 is enough.
    long n = START(
        "TEST:ONE",
        [] {
            NOTIFY(1, 1, 0);
            NOTIFY(2, 1, 0);
        },
        25000);
    ASSERT_TRUE(waitForThread(n, kPatience));
    EXPECT_TRUE(readable(fd, 0));
    ASSERT_TRUE(takeEvent());
    EXPECT_TRUE(readable(fd, 0)); // one still waits
    ASSERT_TRUE(takeEvent());
    EXPECT_FALSE(readable(fd, 0));

    // Posted before the descriptor was first asked for, on another thread.
    std::atomic<bool> wasReadable { false };
    // The event comes before the descriptor here, so wakeFd must return one that is already
    // readable. It also has to differ from the first thread's.
    std::thread t([&] {
        POST(EVENT::User);
        int own = wakeFd();
        wasReadable = own >= 0 && own != fd && readable(own, 0);
    });
    t.join();
    EXPECT_TRUE(wasReadable);
}

// The wake a loop of its own (Qt's) is handed: once per change from an
// empty queue to a waiting event, by whichever thread posts, and only the
// last one set; clearing an older one leaves the newer.
TEST_F(EventQueueTest, TheWakeIsCalledOncePerEmptyToWaitingChange)
{
    // The count is atomic because the wake runs on whichever thread posts.
    struct Counter {
        std::atomic<int> calls { 0 };
        static void wake(void* self) { ++static_cast<Counter*>(self)->calls; }
    } first, second;
    // Static so that the lambda run by START can read it without a capture.
    static std::atomic<int> toPost { 0 };
    auto postFromAnotherThread = [](int count) {
        toPost = count;
        long n = START(
            "TEST:POSTS",
            [] {
                for (int i = 0; i < toPost; ++i)
                    NOTIFY(i, 1, i);
            },
            25000);
        // Returns once the sender has ended, so the counts checked afterwards no longer change.
        return waitForThread(n, kPatience);
    };
    auto takeAll = [] {
        int taken = 0;
        while (takeEvent())
            ++taken;
        return taken;
    };

    setWake(&Counter::wake, &first);
    ASSERT_TRUE(postFromAnotherThread(3));
    EXPECT_EQ(first.calls, 1) << "three events onto an empty queue: one wake";
    EXPECT_EQ(takeAll(), 3);
    ASSERT_TRUE(postFromAnotherThread(1));
    EXPECT_EQ(first.calls, 2) << "emptied, then one more";

    // Events already waiting: the new wake is called at once.
    setWake(&Counter::wake, &second);
    // The one event posted last is still untaken, which is what triggers this immediate call.
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(takeAll(), 1);
    clearWake(&first); // no longer the one set: nothing changes
    ASSERT_TRUE(postFromAnotherThread(2));
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(takeAll(), 2);

    // The queue holds a pointer to a local of this test, so the wake must be cleared before the
    // test returns.
    clearWake(&second);
    ASSERT_TRUE(postFromAnotherThread(2));
    EXPECT_EQ(second.calls, 2) << "cleared: never called again";
    EXPECT_EQ(takeAll(), 2);
}

// Here the test raises g_ready and the started thread waits on it, so the event is sent only when
// the test is about to wait.
TEST_F(EventQueueTest, AWaitingThreadWakesWhenAnEventArrives)
{
    long n = START(
        "TEST:LATE",
        [] {
            g_ready.wait();
            NOTIFY(9, 1, 1);
        },
        25000);
    g_ready.raise();
    auto e = waitEvent(kPatience);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->notifyCode, 9);
    EXPECT_EQ(e->notifyThread, n);
    ASSERT_TRUE(waitForThread(n, kPatience));
}

// The order is fixed by two signals: the listener registers and raises g_ready, then the target is
// started and held on g_go until g_target has its number. Were it let go earlier, the listener
// could compare its notice with -1 and pass it over.
TEST_F(EventQueueTest, AListenerLearnsThatAStartedThreadEnded)
{
    g_endedParam = 0;
    g_endedStillRunning = true;
    g_target = -1;
    long listener = START("TEST:LISTEN", listenForEnds, 25000);
    ASSERT_TRUE(g_ready.wait());
    // The target ends only once the listener knows its number.
    long target = START(
        "TEST:HELD", [] { g_go.wait(); }, 25000);
    g_target = target;
    g_go.raise();
    ASSERT_TRUE(waitForThread(listener, kPatience));
    EXPECT_EQ(g_endedParam, target);
    EXPECT_FALSE(g_endedStillRunning);
}

// Once waitForThread or isRunning says that a thread has ended, the notice
// of its end is already in each listener's queue: a listener that asks
// first and reads its queue after never misses it, nor finds it later
// among the events of what it does next.
std::atomic<int> g_noticesMissing { -1 };

// Even rounds learn of the end from waitForThread, odd ones by polling isRunning, so both promises
// are tried 150 times each. An early return leaves g_noticesMissing at -1, which fails the test.
void endThenRead()
{
    notifyThreadEnds();
    constexpr int kRounds = 300;
    int missing = 0;
    for (int round = 0; round < kRounds; ++round) {
        const long target = START("TEST:BRIEF", doesNothing, 25000);
        if (round % 2 == 0) {
            if (!waitForThread(target, kPatience))
                return;
        } else {
            // As close behind the end as the listener can look.
            const rttest::Deadline deadline;
            while (isRunning(target) && !deadline.passed())
                std::this_thread::yield();
        }
        // Must be takeEvent: waitEvent would give a late notice time to arrive and hide the very
        // delay being looked for.
        auto e = takeEvent();
        if (!e || e->event != EVENT::ThreadEnded || e->param != target)
            ++missing;
        // Removes a notice that came late, so one miss is less likely to spoil the next round too.
        drain();
    }
    g_noticesMissing = missing;
}

TEST_F(EventQueueTest, AThreadsEndIsNoticedBeforeItIsSeenEnded)
{
    g_noticesMissing = -1;
    long listener = START("TEST:LISTEN", endThenRead, 25000);
    ASSERT_TRUE(waitForThread(listener, kPatience));
    EXPECT_EQ(g_noticesMissing, 0) << "notices not yet queued when the end was seen";
}

namespace {

// The echo proves to the sender that its event was received while this thread still ran.
void answerOnceThenEnd()
{
    if (auto e = waitEvent(kPatience))
        NOTIFY(e->notifyCode, e->notifyThread, e->param);
}

}

// A sender keeps the queue it posted to last: once that thread has ended,
// what it is sent is still dropped, and traced so, as for any ended thread.
TEST_F(EventQueueTest, AThreadPostedToBeforeItEndedDropsWhatComesAfter)
{
    long n = START("TEST:ONCE", answerOnceThenEnd, 25000);
    ASSERT_TRUE(NOTIFY(5, n, 50));
    auto answer = waitEvent(kPatience);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->param, 50);
    ASSERT_TRUE(waitForThread(n, kPatience));

    trace::startCapture();
    EXPECT_FALSE(NOTIFY(6, n, 60));
    EXPECT_FALSE(POST(EVENT::User, 0, n));
    trace::stopCapture();
    const std::string to = std::to_string(n);
    EXPECT_EQ(trace::captured(),
        (std::vector<std::string> {
            "1 NOTIFY 6 to=" + to + " param=60 dropped", "1 POST 1024 control=0 to=" + to + " dropped" }));
    EXPECT_EQ(pendingEvents(), 0u);
}

// Events wait in a ring that grows: taken while more arrive, across its
// growth and its wrapping round, they still come in the order they were posted.
TEST_F(EventQueueTest, ManyWaitingEventsComeOutInTheirOrderWhileTheQueueGrows)
{
    // Posted minus taken is 2, 32, 9 and 0 after the four steps, with 152 events each way. Each
    // event carries its running number as its control, so a lost, doubled or swapped one shows at
    // once.
    int posted = 0, taken = 0;
    const struct {
        int post;
        int take;
    } steps[] = { { 5, 3 }, { 40, 10 }, { 7, 30 }, { 100, 109 } };
    for (const auto& step : steps) {
        for (int i = 0; i < step.post; ++i)
            POST(EVENT::User, ++posted);
        for (int i = 0; i < step.take; ++i) {
            auto e = takeEvent();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->control, ++taken);
        }
        EXPECT_EQ(pendingEvents(), static_cast<std::size_t>(posted - taken));
    }
    EXPECT_FALSE(takeEvent());
}
