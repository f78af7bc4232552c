// A NOTIFY round trip with thread 1 inside Qt's event loop, beside Qt's own
// cross-thread events:
//   NotifyQt   NOTIFY from thread 1 to a started thread, NOTIFY back to
//              thread 1, whose wake (setWake) posts one Qt event to a
//              QObject that drains the queue with takeEvent(), as the
//              frame's bridge does
//                          vs  a peer built the same way with the plain
//                              library and Qt: a std::thread waiting on a
//                              mutex and condition variable for the request,
//                              answering with postEvent to a QObject on the
//                              GUI thread, whose loop wakes for it
// (the two threads of each round trip on two fixed cores: Pinning.h)

#include "Echo.h"
#include "QtBenchSupport.h"

#include "runtime/EventQueue.h"
#include "runtime/Thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Thread 1's side of one round trip: Qt's loop runs until the reply to the
// request just sent has come. A watchdog ends a stalled run instead of
// hanging the suite.
class ReplyWait {
public:
    ReplyWait()
    {
        m_watchdog.setInterval(10000);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            if (m_replies == m_repliesAtLastTick) {
                m_stalled = true;
                m_loop.quit();
            }
            m_repliesAtLastTick = m_replies;
        });
        m_watchdog.start();
    }

    long next() { return ++m_sent; }

    void received(long number)
    {
        if (number != m_sent)
            return;
        ++m_replies;
        m_answered = true;
        m_loop.quit();
    }

    // False when no reply came.
    bool wait()
    {
        if (!m_answered && !m_stalled)
            m_loop.exec();
        bool ok = m_answered;
        m_answered = false;
        return ok;
    }

private:
    QEventLoop m_loop;
    QTimer m_watchdog;
    long m_sent = 0;
    long m_replies = 0;
    long m_repliesAtLastTick = -1;
    bool m_answered = false;
    bool m_stalled = false;
};

void NotifyQt_ours(benchmark::State& state)
{
    bench::settle();
    bench::PinnedThread pinned(0);
    long worker = rt::START("BENCH:ANSWER", bench::answerNotificationsPinned, 25000);
    ReplyWait replies;
    {
        bench::QueueDrainer drainer([&] {
            while (auto e = rt::takeEvent()) {
                if (e->event == rt::EVENT::Notify)
                    replies.received(e->param);
            }
        });
        for (auto _ : state) {
            rt::NOTIFY(1, worker, replies.next());
            if (!replies.wait()) {
                state.SkipWithError("no reply from the started thread");
                break;
            }
        }
    }
    rt::NOTIFY(0, worker, 0);
    if (!rt::waitForThread(worker, 10s))
        state.SkipWithError("the started thread did not end");
}
BENCHMARK(NotifyQt_ours)->Name("NotifyQt/ours")->UseRealTime();

const QEvent::Type kRequest = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kReply = static_cast<QEvent::Type>(QEvent::registerEventType());

class NumberEvent : public QEvent {
public:
    NumberEvent(Type type, long number, QObject* replyTo)
        : QEvent(type)
        , number(number)
        , replyTo(replyTo)
    {
    }
    long number;
    QObject* replyTo;
};

class ReplyReceiver : public QObject {
public:
    explicit ReplyReceiver(ReplyWait& replies)
        : m_replies(replies)
    {
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kReply)
            return QObject::event(e);
        m_replies.received(static_cast<NumberEvent*>(e)->number);
        return true;
    }

private:
    ReplyWait& m_replies;
};

// The peer's worker: a plain thread with a queue of one request at a time.
class PlainWorker {
public:
    explicit PlainWorker(QObject* replyTo)
        : m_replyTo(replyTo)
        , m_thread([this] { run(); })
    {
    }
    ~PlainWorker()
    {
        ask(0);
        m_thread.join();
    }
    void ask(long number)
    {
        {
            std::lock_guard lock(m_mutex);
            m_request = number;
            m_pending = true;
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        bench::pinCallingThread(1);
        for (;;) {
            long number = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_pending; });
                m_pending = false;
                number = m_request;
            }
            if (number == 0)
                return;
            QCoreApplication::postEvent(m_replyTo, new NumberEvent(kReply, number, nullptr));
        }
    }

    QObject* m_replyTo;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    long m_request = 0;
    bool m_pending = false;
    std::thread m_thread;
};

void NotifyQt_peer(benchmark::State& state)
{
    bench::settle();
    bench::PinnedThread pinned(0);
    ReplyWait replies;
    ReplyReceiver receiver(replies);
    {
        PlainWorker worker(&receiver);
        for (auto _ : state) {
            worker.ask(replies.next());
            if (!replies.wait()) {
                state.SkipWithError("no reply from the plain thread");
                break;
            }
        }
    }
    bench::settle();
}
BENCHMARK(NotifyQt_peer)->Name("NotifyQt/peer")->UseRealTime();

}
