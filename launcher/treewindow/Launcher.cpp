#include "treewindow/Launcher.h"

#include "menu/MenuTable.h"
#include "dolki/Favourites.h"
#include "raxo/Raxo.h"
#include "siblings/SiblingProcedures.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindow.h"

#include "runtime/EventQueue.h"
#include "runtime/Properties.h"
#include "runtime/TextOps.h"

#include <array>
#include <variant>

namespace qurvo {

namespace {

// A procedure of the menu: the name it is started under, and its code.
struct LaunchEntry {
    const char* exportName;
    const sibling::Procedure* procedure;
};

// The menu's procedures in its order, each with the sibling procedure
// exported under its upper-cased name (null where none is).
constexpr auto kLaunchTable = [] {
    std::array<LaunchEntry, kExportNames.size()> out {};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = { kExportNames[i].c_str(), sibling::exported(kExportNames[i].view()) };
    return out;
}();

consteval bool everyProcedureOfTheMenuIsExported()
{
    for (const auto& name : kExportNames) {
        if (!sibling::isExported(name.view()))
            return false;
    }
    return true;
}
static_assert(everyProcedureOfTheMenuIsExported(),
    "every procedure of the menu is one a sibling module exports under its name upper-cased");

long start(const LaunchEntry& entry)
{
    if (const auto* withParam = std::get_if<rt::Procedure1>(&entry.procedure->code))
        return rt::START(entry.exportName, *withParam, kLaunchStack, "");
    return rt::START(entry.exportName, std::get<rt::Procedure0>(entry.procedure->code), kLaunchStack);
}

}

void DispatchRow(TreeAppState& state)
{
    // CLIP drops the trailing blanks of the fixed-length field and UPPER removes case differences:
    // "SisDocum" padded to 30 characters becomes "SISDOCUM".
    const std::string code = rt::UPPER(rt::CLIP(state.QPRC.MODULO));
    if (code == "SISDOCUM")
        LaunchProcedure(state);
    else if (code == "SALIR")
        rt::POST(rt::EVENT::CloseWindow);
}

void LaunchProcedure(TreeAppState& state)
{
    auto& loc = state.loc;
    loc.thread = 0;
    const std::string wanted = rt::UPPER(rt::CLIP(state.QPRC.PROCEDIMIENTO));
    for (const auto& entry : kLaunchTable) {
        if (wanted == entry.exportName) {
            loc.thread = static_cast<int32_t>(start(entry));
            break;
        }
    }
    // START gives 0 when nothing was started: then there is nothing to hide for.
    if (loc.thread != 0 && loc.hideTree == "1") {
        state.window->setProp(0, rt::PROP::Hide, 1);
        rt::NOTIFY(TreeNotify::Hidden, TreeNotify::HostThread, loc.thread);
    }
    // The person's recent procedures are those they started, from the tree
    // or from the quick launcher. The frame has been told first; a store
    // that cannot keep it (nobody logged in, the server gone) costs only
    // the note, never the launch.
    if (loc.thread != 0)
        (void)dolki::noteStarted(rt::CLIP(WAM::Aplicacion.get()), wanted);
}

}
