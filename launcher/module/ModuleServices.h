#pragma once

// The module-wide services of QURVO and the four lifecycle hooks.
//
// The services (translator, fuzzy matcher, own error handler, own INI
// manager) live from the library's load to its unload. ModuleErrors and
// ModuleINI are the error handler and INI manager in use: QURVO's own after
// start-up, the caller's after an Init that passed them. OwnErrorStatus is
// the only per-thread object of the module: every attached thread has one.
//
// The hooks are plain functions so that a test can run them on the module
// objects linked into it; Entry.cpp hands them to the runtime.

#include "runtime/ModuleHooks.h"
#include "runtime/Resources.h"

#include <span>

class ErrorClass;
class ErrorStatusClass;
class FuzzyClass;
class INIClass;
class TranslatorClass;

namespace qurvo {

// The references in use; null before start-up and after shutdown.
ErrorClass* ModuleErrors();
INIClass* ModuleINI();
void setModuleErrors(ErrorClass* errors);
void setModuleINI(INIClass* ini);

// The services themselves; valid between StartupHook and ShutdownHook.
TranslatorClass& ModuleTranslator();
FuzzyClass& ModuleFuzzy();
ErrorClass& OwnErrors();
INIClass& OwnINI();
// The calling thread's error status.
ErrorStatusClass& OwnErrorStatus();
// Whether the calling thread's error status exists (without creating it).
bool hasOwnErrorStatus();
// Whether the services are constructed (between StartupHook and ShutdownHook).
bool servicesAlive();

// What the construction and destruction of ModuleStartup run.
void ServicesInit();
void ServicesKill();

void StartupHook();
void ShutdownHook();
void ThreadStartHook();
void ThreadEndHook();

// The window resources of the library the frame is built into (in
// libqurvo.so the tree window's): StartupHook registers them as its last
// step, ShutdownHook withdraws them as its first. The library's entry names
// them before it hands the hooks to the runtime, while no other thread runs;
// the frame itself declares no window.
void setModuleResources(std::span<const rt::ResourceDecl* const> resources);

// The hooks in the order the module lists them for the runtime.
const rt::ModuleHooks& moduleHooks();

}
