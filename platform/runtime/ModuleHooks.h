#pragma once

// The lifecycle of a module (a shared library of the system).
//
// A module lists four hooks. Its library constructor hands the module to the
// runtime (moduleAttached), which runs `startup`; the startup hook begins by
// calling moduleInit(), which registers the module and runs its
// `threadStart` on the loading thread, so that the loading thread's
// per-thread objects exist before anything uses them. From then on the
// runtime runs `threadStart` and `threadEnd` on every thread that START
// creates. The library destructor (moduleDetached) first waits for every
// thread that START created (but the unloading one) to end, so that no
// started thread runs on a module being torn down; then it runs `shutdown`,
// then `threadEnd` on the unloading thread, and forgets the module. A thread
// that has not ended after a grace period (ten seconds; setExitGrace in
// Thread.h) is reported on standard error and in the trace
// (`1 EXIT running=3`), and the process ends at once with a failure status:
// a host waits for its threads (waitForAllThreads) before it unloads modules
// or ends.
//
//     static const rt::ModuleHooks hooks { "QURVO", StartupHook, ShutdownHook, ThreadStartHook, ThreadEndHook };
//     RT_MODULE(hooks);

#include "Export.h"

namespace rt {

struct ModuleHooks {
    const char* name;
    void (*startup)();
    void (*shutdown)();
    void (*threadStart)();
    void (*threadEnd)();
};

RT_API void moduleAttached(const ModuleHooks& hooks);
RT_API void moduleDetached(const ModuleHooks& hooks);
RT_API void moduleInit(const ModuleHooks& hooks);

// Names of the registered modules, in registration order.
RT_API int registeredModuleCount();

}

#define RT_MODULE(hooks)                                                                       \
    __attribute__((constructor)) static void rtModuleAttach() { ::rt::moduleAttached(hooks); } \
    __attribute__((destructor)) static void rtModuleDetach() { ::rt::moduleDetached(hooks); }
