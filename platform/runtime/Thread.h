#pragma once

// Threads, numbered from 1.
//
// Thread 1 is the process's main thread (the host frame's, and Qt's GUI
// thread). START gives a new thread the next number, returns that number at
// once, and on the new thread runs every loaded module's thread-start hook,
// then the procedure, then the thread-end hooks. The requested stack size is
// a minimum: the runtime raises it to a floor at which ordinary library
// calls cannot overflow it. A thread that the runtime did not start (a
// test's std::thread, a library's worker) is given a number the first time
// it asks for one, but runs no hooks.
//
// The runtime knows when a started thread ends: a thread can ask to be told
// (an EVENT::ThreadEnded event with the ended thread's number), wait for
// one thread, or wait for all of them. A host waits for all of them before
// it unloads modules or ends the process: a module's unloading otherwise
// waits for them itself, and ends the process with a failure status when
// they have not ended within a grace period (ModuleHooks.h).

#include "Export.h"

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

namespace rt {

using Procedure0 = void (*)();
using Procedure1 = void (*)(const char* cp1252);

// `exportName` is the started procedure's system name, as the trace shows it.
RT_API long START(const char* exportName, Procedure0 procedure, std::size_t stackBytes);
RT_API long START(const char* exportName, Procedure1 procedure, std::size_t stackBytes, std::string_view param);

// The calling thread's number.
RT_API long THREAD();

// The stack size START actually gives for a request.
RT_API std::size_t effectiveStackSize(std::size_t requested);

// Threads started by START that have not ended yet, in start order.
RT_API std::vector<long> runningThreads();
RT_API bool isRunning(long thread);
// Waits until `thread` has ended (true) or the timeout has passed (false).
RT_API bool waitForThread(long thread, std::chrono::milliseconds timeout);
// Waits until every thread started by START has ended.
RT_API bool waitForAllThreads(std::chrono::milliseconds timeout);

// How long a module's unloading waits for started threads before it ends
// the process (ten seconds unless set; ModuleHooks.h). A program that leaves
// a thread running on purpose, to see what the unloading then does, sets it
// shorter.
RT_API void setExitGrace(std::chrono::milliseconds grace);

// From now on the calling thread receives an EVENT::ThreadEnded event, with
// the ended thread's number as its parameter, whenever a started thread ends.
RT_API void notifyThreadEnds();

}
