#include "EventQueue.h"

#include "RuntimeInternal.h"
#include "Thread.h"
#include "Trace.h"
#include "Window.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/eventfd.h>
#include <unistd.h>

namespace rt {

namespace {

struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Event> events;
    int wakeFd = -1;
    bool open = true;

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

struct Queues {
    std::mutex mutex;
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
    std::lock_guard lock(q.mutex);
    auto it = q.byThread.find(thread);
    return it == q.byThread.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadQueue> mine()
{
    // THREAD() opens the queue of a thread that the runtime did not start.
    return find(THREAD());
}

std::optional<Event> takeLocked(ThreadQueue& q)
{
    if (q.events.empty())
        return std::nullopt;
    Event e = std::move(q.events.front());
    q.events.pop_front();
    if (q.events.empty())
        q.drainSignal();
    return e;
}

}

namespace detail {

void openQueue(long thread)
{
    auto& q = queues();
    std::lock_guard lock(q.mutex);
    q.byThread.try_emplace(thread, std::make_shared<ThreadQueue>());
}

void closeQueue(long thread)
{
    std::shared_ptr<ThreadQueue> queue;
    {
        auto& q = queues();
        std::lock_guard lock(q.mutex);
        auto it = q.byThread.find(thread);
        if (it == q.byThread.end())
            return;
        queue = std::move(it->second);
        q.byThread.erase(it);
    }
    std::lock_guard lock(queue->mutex);
    queue->open = false;
    queue->events.clear();
    if (queue->wakeFd >= 0)
        ::close(queue->wakeFd);
    queue->wakeFd = -1;
}

bool enqueue(long thread, Event event, std::string_view kind, const std::string& rest)
{
    auto queue = find(thread);
    if (!queue) {
        if (!kind.empty())
            trace::write(kind, rest + " dropped");
        return false;
    }
    std::lock_guard lock(queue->mutex);
    if (!queue->open) {
        if (!kind.empty())
            trace::write(kind, rest + " dropped");
        return false;
    }
    if (!kind.empty())
        trace::write(kind, rest);
    queue->events.push_back(std::move(event));
    queue->signal();
    queue->arrived.notify_all();
    return true;
}

}

void POST(int event, int control)
{
    POST(event, control, 0);
}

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
    return detail::enqueue(thread, std::move(e), "POST",
        std::to_string(event) + " control=" + std::to_string(control) + " to=" + std::to_string(thread));
}

bool NOTIFY(int code, long thread, long param)
{
    Event e;
    e.event = EVENT::Notify;
    e.notifyCode = code;
    e.notifyThread = THREAD();
    e.param = param;
    return detail::enqueue(thread, std::move(e), "NOTIFY",
        std::to_string(code) + " to=" + std::to_string(thread) + " param=" + std::to_string(param));
}

bool postEvent(long thread, Event event)
{
    if (thread == 0)
        thread = THREAD();
    return detail::enqueue(thread, std::move(event), {}, {});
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
    return *takeLocked(*q);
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

}
