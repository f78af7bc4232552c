#include "treewindow/Launcher.h"

#include "menu/MenuTable.h"
#include "dolki/Favourites.h"
#include "raxo/Raxo.h"
#include "siblings/Siblings.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindow.h"

#include "runtime/EventQueue.h"
#include "runtime/Properties.h"
#include "runtime/TextOps.h"

namespace qurvo {

constexpr std::array<LaunchEntry, 13> kLaunchTable = { {
    { "Beni:BrwDCM", "BENI:BRWDCM", BENI_BrwDCM },
    { "Kesuf:SlcPPT", "KESUF:SLCPPT", KESUF_SlcPPT },
    { "Lonaw:SlcAPL", "LONAW:SLCAPL", LONAW_SlcAPL },
    { "Lonaw:SlcMDF", "LONAW:SLCMDF", LONAW_SlcMDF },
    { "Lonaw:SlcMTZ", "LONAW:SLCMTZ", LONAW_SlcMTZ },
    { "Zep:SlcEMP", "ZEP:SLCEMP", ZEP_SlcEMP },
    { "Lonaw:BrwAPL", "LONAW:BRWAPL", LONAW_BrwAPL },
    { "Wifta:BrwPRO", "WIFTA:BRWPRO", WIFTA_BrwPRO },
    { "Nopsy:BrwFUN", "NOPSY:BRWFUN", NOPSY_BrwFUN },
    { "Kesuf:brwPPT", "KESUF:BRWPPT", KESUF_brwPPT },
    { "Hevut:BrwARH", "HEVUT:BRWARH", HEVUT_BrwARH },
    { "Hevut:BrwVSV", "HEVUT:BRWVSV", HEVUT_BrwVSV },
    { "Yod:BrwTHY", "YOD:BRWTHY", YOD_BrwTHY },
} };

namespace {

// The launch table names the menu's procedures, and each starts the one
// exported under the upper-cased name.
constexpr std::array<std::string_view, kLaunchTable.size()> kLaunchNames = [] {
    std::array<std::string_view, kLaunchTable.size()> names {};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kLaunchTable[i].name;
    return names;
}();
static_assert(namesTheMenuProcedures(kLaunchNames), "the launch table covers the menu's procedures");

consteval bool exportNamesAreUpperCased()
{
    for (const auto& entry : kLaunchTable) {
        const std::string_view exported = entry.exportName;
        if (!detail_menu::sameUpperCased(entry.name, exported))
            return false;
        for (char c : exported) {
            if (rt::upperCp1252(static_cast<unsigned char>(c)) != static_cast<unsigned char>(c))
                return false;
        }
    }
    return true;
}
static_assert(exportNamesAreUpperCased(), "a procedure is exported under its upper-cased name");

long start(const LaunchEntry& entry)
{
    if (const auto* withParam = std::get_if<rt::Procedure1>(&entry.procedure))
        return rt::START(entry.exportName, *withParam, kLaunchStack, "");
    return rt::START(entry.exportName, std::get<rt::Procedure0>(entry.procedure), kLaunchStack);
}

}

void DispatchRow(TreeAppState& state)
{
    const std::string code = rt::UPPER(rt::CLIP(state.QPRC.MODULO));
    if (code == "SISDOCUM")
        LaunchProcedure(state);
    else if (code == "SALIR")
        rt::POST(rt::EVENT::CloseWindow);
}

void LaunchProcedure(TreeAppState& state)
{
    static_assert(kLaunchTable.size() == 13, "the launch table covers the thirteen procedure rows");

    auto& loc = state.loc;
    loc.thread = 0;
    const std::string wanted = rt::UPPER(rt::CLIP(state.QPRC.PROCEDIMIENTO));
    // Each procedure is exported under its name upper-cased (checked above).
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
