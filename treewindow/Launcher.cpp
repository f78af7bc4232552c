/*
 * Turns the menu row held in state.QPRC into an action. DispatchRow looks at the row's MODULO and
 * either hands over to LaunchProcedure, posts a close event or does nothing. LaunchProcedure finds
 * PROCEDIMIENTO in the launch table, starts it on a thread of its own and leaves the thread number
 * in state.loc.thread, where 0 means nothing started.
 */
#include "treewindow/Launcher.h"

#include "outside/siblings/Siblings.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindow.h"

#include "platform/runtime/EventQueue.h"
#include "platform/runtime/Properties.h"
#include "platform/runtime/TextOps.h"

namespace qurvo {

// Exactly one of the two pointers is set per entry; the last one fills withParam because its
// procedure takes an argument.
constexpr std::array<LaunchEntry, 13> kLaunchTable = { {
    { "Beni:BrwDCM", "BENI:BRWDCM", BENI_BrwDCM, nullptr },
    { "Kesuf:SlcPPT", "KESUF:SLCPPT", KESUF_SlcPPT, nullptr },
    { "Lonaw:SlcAPL", "LONAW:SLCAPL", LONAW_SlcAPL, nullptr },
    { "Lonaw:SlcMDF", "LONAW:SLCMDF", LONAW_SlcMDF, nullptr },
    { "Lonaw:SlcMTZ", "LONAW:SLCMTZ", LONAW_SlcMTZ, nullptr },
    { "Zep:SlcEMP", "ZEP:SLCEMP", ZEP_SlcEMP, nullptr },
    { "Lonaw:BrwAPL", "LONAW:BRWAPL", LONAW_BrwAPL, nullptr },
    { "Wifta:BrwPRO", "WIFTA:BRWPRO", WIFTA_BrwPRO, nullptr },
    { "Nopsy:BrwFUN", "NOPSY:BRWFUN", NOPSY_BrwFUN, nullptr },
    { "Kesuf:brwPPT", "KESUF:BRWPPT", KESUF_brwPPT, nullptr },
    { "Hevut:BrwARH", "HEVUT:BRWARH", HEVUT_BrwARH, nullptr },
    { "Hevut:BrwVSV", "HEVUT:BRWVSV", HEVUT_BrwVSV, nullptr },
    { "Yod:BrwTHY", "YOD:BRWTHY", nullptr, YOD_BrwTHY },
} };

namespace {

constexpr bool entriesWellFormed()
{
    for (const auto& entry : kLaunchTable) {
        // Equal null tests mean both pointers are set or both are missing, and either case stops
        // the build through the static_assert.
        if ((entry.procedure == nullptr) == (entry.withParam == nullptr))
            return false;
    }
    return true;
}
static_assert(entriesWellFormed(), "each launch entry starts exactly one procedure");

long start(const LaunchEntry& entry)
{
    if (entry.withParam)
        return rt::START(entry.exportName, entry.withParam, kLaunchStack, "");
    return rt::START(entry.exportName, entry.procedure, kLaunchStack);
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
    // Cleared first, so a name missing from the table does not leave the previous launch's thread
    // number behind.
    loc.thread = 0;
    const std::string wanted = rt::UPPER(rt::CLIP(state.QPRC.PROCEDIMIENTO));
    for (const auto& entry : kLaunchTable) {
        // Both sides are uppercased, so a row holding "beni:brwdcm" still matches "Beni:BrwDCM".
        if (wanted == rt::UPPER(entry.name)) {
            loc.thread = static_cast<int32_t>(start(entry));
            break;
        }
    }
    // START gives 0 when nothing was started: then there is nothing to hide for.
    if (loc.thread != 0 && loc.hideTree == "1") {
        state.window->setProp(0, rt::PROP::Hide, 1);
        // The host receives the new thread's number along with the notice that the tree is hidden.
        rt::NOTIFY(TreeNotify::Hidden, TreeNotify::HostThread, loc.thread);
    }
}

}
