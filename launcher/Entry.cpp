// The library's entry: the lifecycle hooks tied to load and unload, and the
// three procedures other modules find by name. Nothing else is exported.

#include "module/ModuleInitKill.h"
#include "module/ModuleServices.h"

#include "runtime/Export.h"
#include "runtime/ModuleHooks.h"
#include "runtime/Trace.h"
#include "treewindow/TreeApp.h"

RT_MODULE(qurvo::moduleHooks());

RT_PROCEDURE(void, QurvoInit, "QURVO:INIT", (ErrorClass * errors, INIClass* ini));
RT_PROCEDURE(void, QurvoKill, "QURVO:KILL", ());
RT_PROCEDURE(void, QurvoTreeApp, "QURVO:TREEAPP", ());

void QurvoInit(ErrorClass* errors, INIClass* ini) { qurvo::Init(errors, ini); }

void QurvoKill() { qurvo::Kill(); }

void QurvoTreeApp()
{
    rt::trace::write("CALL", "QURVO:TREEAPP");
    TreeApp();
}
