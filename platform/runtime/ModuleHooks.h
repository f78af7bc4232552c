#pragma once

// The lifecycle of a module (a shared library of the system).
//
// A module lists four hooks. Its library constructor hands the module to the
// runtime (moduleAttached), which runs `startup`; the startup hook begins by
// calling moduleInit(), which registers the module and runs its
// `threadStart` on the loading thread, so that the loading thread's
// per-thread objects exist before anything uses them. From then on the
// runtime runs `threadStart` and `threadEnd` on every thread that START
// creates. The library destructor (moduleDetached) runs `shutdown`, then
// `threadEnd` on the unloading thread, and forgets the module.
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

#define RT_MODULE(hooks)                                                          \
    __attribute__((constructor)) static void rtModuleAttach() { ::rt::moduleAttached(hooks); } \
    __attribute__((destructor)) static void rtModuleDetach() { ::rt::moduleDetached(hooks); }
