#pragma once

// What the runtime's own pieces tell each other about a thread's life.
// Nothing here is exported.

#include "Event.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::detail {

// Event queues (EventQueue.cpp): a queue exists from a thread's start (or
// its first THREAD() call) until it ends; events for it are dropped after.
void openQueue(long thread);
void closeQueue(long thread);
// The arguments of an event's trace line, made only while the journal is on.
using TraceText = std::string (*)(const Event& event, long thread);

// Appends `event` for `thread`; when `kind` is not empty and the journal is
// on, writes the trace line "<kind> <rest(event, thread)>" (with " dropped"
// when the target has no queue) while holding the target's lock, so that the
// line comes before anything the target does with the event.
bool enqueue(long thread, Event&& event, std::string_view kind, TraceText rest);

// Module hooks (ModuleHooks.cpp), run on the calling thread: thread-start
// hooks of every registered module, thread-end hooks, in reverse order, of
// those whose thread-start ran here and that are still registered.
void runThreadStartHooks();
void runThreadEndHooks();

// Threads (Thread.cpp): waits until every started thread but the calling
// one has ended; ends the process if they do not within a grace period.
void awaitStartedThreads();

// Per-thread exit functions (PerThread.cpp), newest first.
void runThreadExitFunctions();

}
