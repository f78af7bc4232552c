#include "EventQueue.h"

#include "EventRing.h"
#include "RuntimeInternal.h"
#include "Thread.h"
#include "Trace.h"
#include "Window.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <sys/eventfd.h>
#include <unistd.h>

namespace rt {

namespace {

struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    detail::EventRing events;
    int wakeFd = -1;
    Wake wake = nullptr;
    void* wakeContext = nullptr;
    bool open = true;
    // The owning thread's last target, read and written by the owning
    // thread alone: a thread that keeps posting to the same thread needs no
    // look-up in the shared table, whose lock both sides of a hand-off would
    // otherwise bounce between their cores. Thread numbers are never reused,
    // so a kept queue is the right one; once closed it drops what comes.
    std::shared_ptr<ThreadQueue> lastQueue;

    // Called with `mutex` held.
    void signal()
    {
        if (wakeFd >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
        }
    }
    void drainSignal()
    {
        if (wakeFd >= 0) {
            uint64_t count;
            [[maybe_unused]] auto n = ::read(wakeFd, &count, sizeof count);
        }
    }
};

// Looked up on every event by sender and receiver alike, changed only when a
// thread starts or ends: readers share the lock.
struct Queues {
    std::shared_mutex mutex;
    std::unordered_map<long, std::shared_ptr<ThreadQueue>> byThread;
};

Queues& queues()
{
    static Queues* q = new Queues;
    return *q;
}

std::shared_ptr<ThreadQueue> find(long thread)
{
    auto& q = queues();
    std::shared_lock lock(q.mutex);
    auto it = q.byThread.find(thread);
    return it == q.byThread.end() ? nullptr : it->second;
}

// The calling thread's own queue, kept from its first use: only the thread
// itself closes it (at its end), and forgets it then. Plain pointer, so that
// it can still be read while the thread's other exit functions run.
// Initial-exec: read on every hand-off, without a call to find the thread's
// block (the runtime is loaded with the program, or its few bytes fit the
// room the loader keeps for a library opened later).
[[gnu::tls_model("initial-exec")]] thread_local ThreadQueue* t_mine = nullptr;

ThreadQueue* mine()
{
    if (!t_mine) {
        // THREAD() opens the queue of a thread that the runtime did not start.
        t_mine = find(THREAD()).get();
    }
    return t_mine;
}

// The calling thread's own queue's lastQueue and its thread, as plain
// thread-local copies: the check reads no line of the queue that the other
// side of a hand-off writes.
[[gnu::tls_model("initial-exec")]] thread_local long t_lastThread = 0;
[[gnu::tls_model("initial-exec")]] thread_local ThreadQueue* t_lastQueue = nullptr;

// The queue to post to `thread`, kept alive by `hold` or by the calling
// thread's own queue until that thread's next post.
ThreadQueue* target(long thread, std::shared_ptr<ThreadQueue>& hold)
{
    if (t_lastQueue && t_lastThread == thread)
        return t_lastQueue;
    hold = find(thread);
    if (ThreadQueue* self = t_mine; self && hold) {
        self->lastQueue = hold;
        t_lastThread = thread;
        t_lastQueue = hold.get();
    }
    return hold.get();
}

// The oldest event of a queue that holds one.
Event popLocked(ThreadQueue& q)
{
    Event e = q.events.pop();
    if (q.events.empty())
        q.drainSignal();
    return e;
}

std::optional<Event> takeLocked(ThreadQueue& q)
{
    if (q.events.empty())
        return std::nullopt;
    return popLocked(q);
}

}

namespace detail {

void openQueue(long thread)
{
    auto& q = queues();
    std::unique_lock lock(q.mutex);
    q.byThread.try_emplace(thread, std::make_shared<ThreadQueue>());
}

void closeQueue(long thread)
{
    std::shared_ptr<ThreadQueue> queue;
    {
        auto& q = queues();
        std::unique_lock lock(q.mutex);
        auto it = q.byThread.find(thread);
        if (it == q.byThread.end())
            return;
        queue = std::move(it->second);
        q.byThread.erase(it);
    }
    if (t_mine == queue.get()) {
        t_mine = nullptr;
        t_lastThread = 0;
        t_lastQueue = nullptr;
    }
    {
        std::lock_guard lock(queue->mutex);
        queue->open = false;
        queue->events.clear();
        if (queue->wakeFd >= 0)
            ::close(queue->wakeFd);
        queue->wakeFd = -1;
        queue->wake = nullptr;
        queue->wakeContext = nullptr;
    }
    // Only the owning thread (now ending) or, when it never ran, its starter
    // gets here: nobody else touches the kept target. Dropping it breaks the
    // cycle of two threads that kept each other's queue.
    queue->lastQueue.reset();
}

bool enqueue(long thread, Event&& event, std::string_view kind, TraceText rest)
{
    const bool traced = !kind.empty() && trace::enabled();
    std::shared_ptr<ThreadQueue> hold;
    ThreadQueue* queue = target(thread, hold);
    if (!queue) {
        if (traced)
            trace::write(kind, rest(event, thread) + " dropped");
        return false;
    }
    {
        std::lock_guard lock(queue->mutex);
        if (!queue->open) {
            if (traced)
                trace::write(kind, rest(event, thread) + " dropped");
            return false;
        }
        if (traced)
            trace::write(kind, rest(event, thread));
        const bool wasEmpty = queue->events.empty();
        queue->events.push(std::move(event));
        queue->signal();
        if (wasEmpty && queue->wake)
            queue->wake(queue->wakeContext);
    }
    // Woken with the lock free, the receiver does not block on it at once.
    // The queue is kept alive until then (target()).
    queue->arrived.notify_all();
    return true;
}

}

void POST(int event, int control) { POST(event, control, 0); }

bool POST(int event, int control, long thread)
{
    Event e;
    e.event = event;
    e.control = control;
    if (thread == 0) {
        thread = THREAD();
        // Meant for the window whose code posts it: a dialog that this
        // thread opens before the event comes up must not take it.
        if (Window* w = currentWindow())
            e.window = w->id();
    }
    return detail::enqueue(thread, std::move(e), "POST", [](const Event& e, long to) {
        return std::to_string(e.event) + " control=" + std::to_string(e.control) + " to=" + std::to_string(to);
    });
}

bool NOTIFY(int code, long thread, long param)
{
    Event e;
    e.event = EVENT::Notify;
    e.notifyCode = code;
    e.notifyThread = THREAD();
    e.param = param;
    return detail::enqueue(thread, std::move(e), "NOTIFY", [](const Event& e, long to) {
        return std::to_string(e.notifyCode) + " to=" + std::to_string(to) + " param=" + std::to_string(e.param);
    });
}

bool postEvent(long thread, Event event)
{
    if (thread == 0)
        thread = THREAD();
    return detail::enqueue(thread, std::move(event), {}, nullptr);
}

std::optional<Event> takeEvent()
{
    auto q = mine();
    if (!q)
        return std::nullopt;
    std::lock_guard lock(q->mutex);
    return takeLocked(*q);
}

std::optional<Event> waitEvent(std::chrono::milliseconds timeout)
{
    auto q = mine();
    if (!q)
        return std::nullopt;
    std::unique_lock lock(q->mutex);
    q->arrived.wait_for(lock, timeout, [&] { return !q->events.empty(); });
    return takeLocked(*q);
}

Event waitEvent()
{
    auto q = mine();
    if (!q)
        return {}; // the thread has already ended: nothing can come
    std::unique_lock lock(q->mutex);
    q->arrived.wait(lock, [&] { return !q->events.empty(); });
    return popLocked(*q);
}

std::size_t pendingEvents()
{
    auto q = mine();
    if (!q)
        return 0;
    std::lock_guard lock(q->mutex);
    return q->events.size();
}

int wakeFd()
{
    auto q = mine();
    if (!q)
        return -1;
    std::lock_guard lock(q->mutex);
    if (q->wakeFd < 0) {
        q->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (q->wakeFd >= 0 && !q->events.empty())
            q->signal();
    }
    return q->wakeFd;
}

void setWake(Wake wake, void* context)
{
    auto q = mine();
    if (!q)
        return;
    std::lock_guard lock(q->mutex);
    q->wake = wake;
    q->wakeContext = context;
    if (wake && !q->events.empty())
        wake(context);
}

void clearWake(void* context)
{
    auto q = mine();
    if (!q)
        return;
    std::lock_guard lock(q->mutex);
    if (q->wakeContext == context) {
        q->wake = nullptr;
        q->wakeContext = nullptr;
    }
}

}
