#pragma once

// One event queue per thread.
//
// The recipe for crossing threads, used everywhere: posting takes a copy of
// the event, appends it under the target queue's lock and wakes the target;
// the receiver takes events one by one and handles them with no lock held.
// An event for a thread that does not exist (or has ended) is dropped.
// Waiting on a worker thread blocks on the queue; a thread that runs another
// event loop (thread 1 with Qt) is woken by that loop instead, through a wake
// function (setWake) or a descriptor it watches (wakeFd), and drains the
// queue then, so it never busy-waits.

#include "Event.h"
#include "Export.h"

#include <chrono>
#include <optional>

namespace rt {

// Queues an event for the current thread's window: handled after the running
// handler returns, by that window even if another one opens meanwhile.
RT_API void POST(int event, int control = 0);
// Queues an event for the window of another thread (0: the current one,
// as above); another thread's event goes to its current window.
RT_API bool POST(int event, int control, long thread);
// Queues a notification (code, sender = calling thread, param) for `thread`.
RT_API bool NOTIFY(int code, long thread, long param);

// Queues a fully formed event for `thread`; the trace is left to the caller.
RT_API bool postEvent(long thread, Event event);

// The calling thread's queue.
RT_API std::optional<Event> takeEvent();                                  // no wait
RT_API std::optional<Event> waitEvent(std::chrono::milliseconds timeout); // up to timeout
RT_API Event waitEvent();                                                 // until one comes
RT_API std::size_t pendingEvents();
// A file descriptor that is readable while the calling thread's queue holds
// events (an eventfd); the thread must take events until the queue is empty.
RT_API int wakeFd();
// Sets the calling thread's wake: `wake(context)` is called, by the posting
// thread, whenever an event arrives on the queue while it is empty (at once
// if events already wait), and the thread must then take events until the
// queue is empty. It is called with the queue's lock held, so that once
// clearWake returns it is never called again; it must only hand the wake to
// the thread's own loop (post a message to it), never take an event or post
// one. Cheaper than wakeFd for a loop that has its own cross-thread wake:
// one wake per empty-to-waiting change, no descriptor. The last one set is
// the one called.
using Wake = void (*)(void* context);
RT_API void setWake(Wake wake, void* context);
// Unsets the calling thread's wake if it is still the one set for `context`
// (a newer one set meanwhile stays).
RT_API void clearWake(void* context);

}
