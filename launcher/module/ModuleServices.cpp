#include "ModuleServices.h"

#include "ModuleInitKill.h"

#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/FuzzyClass.h"
#include "classlib/INIClass.h"
#include "classlib/TranslatorClass.h"
#include "runtime/PerThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace qurvo {

namespace {

// The references are read by every tree-window thread and written by Init
// and the hooks; atomics keep those reads well defined.
std::atomic<ErrorClass*> g_moduleErrors { nullptr };
std::atomic<INIClass*> g_moduleINI { nullptr };

// The services are created by StartupHook and destroyed by ShutdownHook, not
// by static construction, so that the hooks alone decide their lifetime.
TranslatorClass* g_translator = nullptr;
ErrorClass* g_ownErrors = nullptr;
INIClass* g_ownINI = nullptr;

// The fuzzy matcher has no destruction step: it lives in storage of its own
// that a later load constructs afresh, which is sound only while it owns no
// resource.
static_assert(std::is_trivially_destructible_v<FuzzyClass>);
alignas(FuzzyClass) unsigned char g_fuzzyStorage[sizeof(FuzzyClass)];
FuzzyClass* g_fuzzy = nullptr;

thread_local rt::PerThread<ErrorStatusClass> t_ownErrorStatus;

// Constructed last at start-up; its lifetime brackets the services' use.
struct ModuleStartup {
    ModuleStartup() { ServicesInit(); }
    ~ModuleStartup() { ServicesKill(); }
    ModuleStartup(const ModuleStartup&) = delete;
    ModuleStartup& operator=(const ModuleStartup&) = delete;
};
ModuleStartup* g_startup = nullptr;

// Set by the library's entry before the first StartupHook, read by the hooks.
std::span<const rt::ResourceDecl* const> g_resources;

// Using a service before StartupHook or after ShutdownHook is a broken
// invariant, not an expected failure: stop with a message that names it.
template <class T>
T& alive(T* service, const char* what)
{
    if (!service) {
        std::fprintf(stderr, "qurvo: %s used while the module services are not alive\n", what);
        std::abort();
    }
    return *service;
}

}

ErrorClass* ModuleErrors() { return g_moduleErrors.load(); }
INIClass* ModuleINI() { return g_moduleINI.load(); }
void setModuleErrors(ErrorClass* errors) { g_moduleErrors.store(errors); }
void setModuleINI(INIClass* ini) { g_moduleINI.store(ini); }

TranslatorClass& ModuleTranslator() { return alive(g_translator, "ModuleTranslator"); }
FuzzyClass& ModuleFuzzy() { return alive(g_fuzzy, "ModuleFuzzy"); }
ErrorClass& OwnErrors() { return alive(g_ownErrors, "OwnErrors"); }
INIClass& OwnINI() { return alive(g_ownINI, "OwnINI"); }
ErrorStatusClass& OwnErrorStatus() { return t_ownErrorStatus.get(); }
bool hasOwnErrorStatus() { return t_ownErrorStatus.exists(); }
bool servicesAlive() { return g_startup != nullptr; }

void ServicesInit()
{
    OwnErrors().Init(OwnErrorStatus());
    OwnINI().Init("qurvO.INI", 0, 0);
    setModuleINI(&OwnINI());
    ErrorClass* expected = nullptr;
    g_moduleErrors.compare_exchange_strong(expected, &OwnErrors());
    ModuleTranslator().Init();
    ModuleFuzzy().Init();
    ModuleFuzzy().SetOption(1, 1);
    ModuleFuzzy().SetOption(2, 0);
}

void ServicesKill()
{
    ModuleFuzzy().Kill();
    ModuleTranslator().Kill();
    OwnINI().Kill();
    setModuleINI(nullptr);
    setModuleErrors(nullptr);
}

void StartupHook()
{
    // The runtime registers the module and runs ThreadStartHook on this
    // thread, so its OwnErrorStatus exists before ServicesInit hands it on.
    rt::moduleInit(moduleHooks());
    resetOnceFlags();
    g_translator = new TranslatorClass;
    g_fuzzy = new (g_fuzzyStorage) FuzzyClass;
    g_ownErrors = new ErrorClass;
    g_ownINI = new INIClass;
    g_startup = new ModuleStartup;
    for (const rt::ResourceDecl* resource : g_resources)
        rt::registerResource(*resource);
}

void ShutdownHook()
{
    for (const rt::ResourceDecl* resource : g_resources)
        rt::unregisterResource(*resource);
    delete g_startup;
    g_startup = nullptr;
    delete g_ownINI;
    g_ownINI = nullptr;
    delete g_ownErrors;
    g_ownErrors = nullptr;
    delete g_translator;
    g_translator = nullptr;
    g_fuzzy = nullptr;
}

void setModuleResources(std::span<const rt::ResourceDecl* const> resources) { g_resources = resources; }

void ThreadStartHook() { t_ownErrorStatus.construct(); }

void ThreadEndHook() { t_ownErrorStatus.destroy(); }

const rt::ModuleHooks& moduleHooks()
{
    static const rt::ModuleHooks hooks { "QURVO", StartupHook, ShutdownHook, ThreadStartHook, ThreadEndHook };
    return hooks;
}

}
