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
#include <optional>
#include <type_traits>

namespace qurvo {

namespace {

// The references are read by every tree-window thread and written by Init
// and the hooks; atomics keep those reads well defined.
std::atomic<ErrorClass*> g_moduleErrors { nullptr };
std::atomic<INIClass*> g_moduleINI { nullptr };

// Constructed last at start-up; its lifetime brackets the services' use.
struct ModuleStartup {
    ModuleStartup() { ServicesInit(); }
    ~ModuleStartup() { ServicesKill(); }
    ModuleStartup(const ModuleStartup&) = delete;
    ModuleStartup& operator=(const ModuleStartup&) = delete;
};

// The services are created by StartupHook and destroyed by ShutdownHook, not
// by static construction, so that the hooks alone decide their lifetime.
// The fuzzy matcher has no destruction step: emptying its optional runs no
// destructor, which is sound only while it owns no resource.
static_assert(std::is_trivially_destructible_v<FuzzyClass>);
struct Services {
    std::unique_ptr<TranslatorClass> translator;
    std::optional<FuzzyClass> fuzzy;
    std::unique_ptr<ErrorClass> ownErrors;
    std::unique_ptr<INIClass> ownINI;
    std::unique_ptr<ModuleStartup> startup;
};

// The owner itself is never destroyed: at the end of a process the
// library's static destructors run before its shutdown hook, which must
// still find the services it ends.
union Immortal {
    Services services;
    constexpr Immortal()
        : services()
    {
    }
    ~Immortal() { }
};
constinit Immortal g_owner;
Services& g_services = g_owner.services;

thread_local rt::PerThread<ErrorStatusClass> t_ownErrorStatus;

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

TranslatorClass& ModuleTranslator() { return alive(g_services.translator.get(), "ModuleTranslator"); }
FuzzyClass& ModuleFuzzy() { return alive(g_services.fuzzy ? &*g_services.fuzzy : nullptr, "ModuleFuzzy"); }
ErrorClass& OwnErrors() { return alive(g_services.ownErrors.get(), "OwnErrors"); }
INIClass& OwnINI() { return alive(g_services.ownINI.get(), "OwnINI"); }
ErrorStatusClass& OwnErrorStatus() { return t_ownErrorStatus.get(); }
bool hasOwnErrorStatus() { return t_ownErrorStatus.exists(); }
bool servicesAlive() { return g_services.startup != nullptr; }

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
    g_services.translator = std::make_unique<TranslatorClass>();
    g_services.fuzzy.emplace();
    g_services.ownErrors = std::make_unique<ErrorClass>();
    g_services.ownINI = std::make_unique<INIClass>();
    g_services.startup = std::make_unique<ModuleStartup>();
    for (const rt::ResourceDecl* resource : g_resources)
        rt::registerResource(*resource);
}

void ShutdownHook()
{
    for (const rt::ResourceDecl* resource : g_resources)
        rt::unregisterResource(*resource);
    // The reverse of construction.
    g_services.startup.reset();
    g_services.ownINI.reset();
    g_services.ownErrors.reset();
    g_services.translator.reset();
    g_services.fuzzy.reset();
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
