#include "treewindow/TreeApp.h"

#include "treewindow/TreeWindow.h"
#include "treewindow/TreeWindowLayout.h"

#include "module/ModuleServices.h"
#include "raxo/Raxo.h"

#include "classlib/ErrorClass.h"
#include "runtime/Cp1252.h"
#include "runtime/ErrorCode.h"

#include <string>

namespace qurvo {

using namespace rt::literals;

bool OpenTreeWindow(TreeAppState& state)
{
    state.window = rt::Window::open(
        kTreeResource, kTreeStructure, { &state.QPRC, &state.loc.exact, state.loc.find.ref(), &state.QPRC });
    if (!state.window) {
        // Without its declaration there is no window to run; say so rather
        // than run a manager on nothing.
        if (auto* errors = ModuleErrors())
            errors->Throw(rt::ERRORCODE(),
                std::string("No se encontró la ventana "_cp) + std::string(kTreeStructure) + " del recurso "
                    + std::string(kTreeResource) + ".");
        return false;
    }
    return true;
}

uint8_t RunTreeApp(TreeAppState& state)
{
    if (!OpenTreeWindow(state))
        return 0;
    TreeWindow manager(state);
    return manager.Run();
}

}

void TreeApp()
{
    auto state = std::make_unique<qurvo::TreeAppState>();
    const uint8_t response = qurvo::RunTreeApp(*state);
    GlobalResponse() = response;
    // Freed in this order: the window (its manager is gone already), the two
    // security queues, the menu queue with its buffer.
    state->window.reset();
    rt::FREE(state->WAMQUEUECMP);
    rt::FREE(state->WAMQUEUECTL);
    rt::FREE(state->QPRC);
}
