// The library's entry: the lifecycle hooks tied to load and unload, and the
// three procedures other modules find by name. Nothing else is exported.

#include "module/ModuleInitKill.h"
#include "module/ModuleServices.h"

#include "runtime/Export.h"
#include "runtime/ModuleHooks.h"
#include "runtime/Trace.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

namespace {

// The module frame's hooks, told first which resources the library carries:
// this runs in the library's constructor, before the start-up hook.
const rt::ModuleHooks& libraryHooks()
{
    qurvo::setModuleResources(qurvo::launcherResources());
    return qurvo::moduleHooks();
}

}

RT_MODULE(libraryHooks());

RT_PROCEDURE(void, QurvoInit, QURVO_EXPORT_INIT, (ErrorClass * errors, INIClass* ini));
RT_PROCEDURE(void, QurvoKill, QURVO_EXPORT_KILL, ());
RT_PROCEDURE(void, QurvoTreeApp, QURVO_EXPORT_TREEAPP, ());

void QurvoInit(ErrorClass* errors, INIClass* ini) { qurvo::Init(errors, ini); }

void QurvoKill() { qurvo::Kill(); }

void QurvoTreeApp()
{
    rt::trace::write("CALL", qurvo::Export::TreeApp);
    TreeApp();
}
