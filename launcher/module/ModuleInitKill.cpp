#include "ModuleInitKill.h"

#include "ModuleServices.h"

#include "raxo/Raxo.h"
#include "siblings/Siblings.h"
#include "classlib/FileManager.h"
#include "runtime/Trace.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace qurvo {

namespace {

// Callers must not run Init (or Kill) on two threads at once; the exchange
// still lets only one of them act if they do.
std::atomic<uint8_t> g_initDone { 0 };
std::atomic<uint8_t> g_killDone { 0 };

struct DependentModule {
    void (*init)(ErrorClass*, INIClass*);
    void (*kill)();
};

// Init and Kill both go through the dependent modules in this order.
constexpr DependentModule kDependents[] = {
    { RaxoInit, RaxoKill },
    { LonawInit, LonawKill },
    { GavixInit, GavixKill },
    { NopsyInit, NopsyKill },
    { WiftaInit, WiftaKill },
    { YodInit, YodKill },
    { KesufInit, KesufKill },
    { BeniInit, BeniKill },
    { HevutInit, HevutKill },
};

}

void Init(ErrorClass* errors, INIClass* ini)
{
    rt::trace::write("CALL", "QURVO:INIT errors=" + rt::trace::ref(errors) + " ini=" + rt::trace::ref(ini));
    if (g_initDone.exchange(1) != 0)
        return;

    if (errors)
        setModuleErrors(errors);
    if (ini)
        setModuleINI(ini);

    ErrorClass* inUse = ModuleErrors();
    for (std::string_view label : raxo::accessLabels()) {
        if (FileManager* access = raxo::Access(label))
            access->SetErrors(inUse);
        else
            rt::trace::write("ERROR", "QURVO:INIT no access object for label " + rt::trace::quote(label));
    }

    // The dependent modules get what the caller gave, nulls included, never
    // QURVO's own services in their place.
    for (const auto& module : kDependents)
        module.init(errors, ini);
}

void Kill()
{
    rt::trace::write("CALL", "QURVO:KILL");
    if (g_killDone.exchange(1) != 0)
        return;
    for (const auto& module : kDependents)
        module.kill();
}

bool initDone() { return g_initDone.load() != 0; }
bool killDone() { return g_killDone.load() != 0; }

void resetOnceFlags()
{
    g_initDone.store(0);
    g_killDone.store(0);
}

}
