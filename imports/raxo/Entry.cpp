// RAXO's place in the process: its lifecycle hooks and its Init and Kill.

#include "Raxo.h"
#include "ThreadData.h"

#include "runtime/ModuleHooks.h"
#include "runtime/Trace.h"

namespace {

void StartupHook();
void ShutdownHook() { }
void ThreadStartHook() { raxo::constructThreadData(); }
void ThreadEndHook() { raxo::destroyThreadData(); }

const rt::ModuleHooks hooks { "RAXO", StartupHook, ShutdownHook, ThreadStartHook, ThreadEndHook };

void StartupHook() { rt::moduleInit(hooks); }

}

RT_MODULE(hooks);

// The handler given here is the one the access objects of threads started
// from now on begin with; the calling thread's own are set by the caller
// (QURVO's Init registers its handler with each of them). Nothing is opened.
void RaxoInit(ErrorClass* errors, INIClass* ini)
{
    rt::trace::write("CALL", "RAXO:INIT errors=" + rt::trace::ref(errors) + " ini=" + rt::trace::ref(ini));
    raxo::setDefaultErrors(errors);
}

void RaxoKill()
{
    rt::trace::write("CALL", "RAXO:KILL");
    raxo::setDefaultErrors(nullptr);
}
