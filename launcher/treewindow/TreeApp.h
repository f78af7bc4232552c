#pragma once

// QURVO:TREEAPP — the tree window's procedure. Runs on the thread the host
// started it on: builds the menu tree, shows the window and returns when it
// is closed, leaving the window's response in that thread's GlobalResponse.
//
// Everything one call works with lives in one TreeAppState, owned by the
// call and touched only by its thread; TreeWindow, the launcher and the menu
// routines all reach it by reference. Nothing here takes a lock.

#include "menu/MenuState.h"
#include "menu/Qprc.h"
#include "dolki/Dolki.h"
#include "classlib/ToolbarClass.h"
#include "runtime/FixedString.h"
#include "runtime/Window.h"

#include <cstdint>
#include <memory>

void TreeApp();

namespace qurvo {

// The window's loc: variables, with their start values.
struct TreeAppLoc {
    rt::FixedString<255> find;         // bound to ?loc:find
    uint8_t exact = 0;                 // bound to ?loc:exact, 1 or 0
    int32_t row = 0;                   // the row last read for the tree list
    int32_t choice = 0;                // the row of the accepted tree list
    rt::FixedString<1> secProc;        // "1": the menu build checks rights
    rt::FixedString<1> hideTree;       // "1": hide the tree after a launch
    int32_t thread = 0;                // the last launched thread, 0 none
    rt::FixedString<25> callerProcess; // WAM:Proceso when Init began
    struct {
        rt::FixedString<1> SCCNOEJEC;
        rt::FixedString<1> SCCVER;
    } scc;                         // one control's security answer
    rt::FixedString<1> secCtl;     // "1": the control-security pass is on
    uint8_t rights = 0;            // sum of the four action rights, mod 256
    rt::FixedString<255> procName; // the name the translation key builds
};

struct TreeAppState {
    TreeAppLoc loc;
    QPRCQueue QPRC;
    WAMQUEUECTLQueue WAMQUEUECTL;
    WAMQUEUECMPQueue WAMQUEUECMP;
    // What the menu routines see of this state.
    MenuState menu { QPRC, loc.secProc, loc.find, loc.exact, loc.row };
    std::unique_ptr<rt::Window> window;
    ToolbarClass toolbar;
};

// Prepares the window of `state` from its declaration with the four
// bindings; false (reported through ModuleErrors) when it is not registered.
bool OpenTreeWindow(TreeAppState& state);

// Opens the window of `state`, runs a TreeWindow on it and returns the
// response of its Run (0 when the window could not be prepared). TreeApp is
// this on a fresh state, followed by GlobalResponse and the freeing; a test
// may call it on a state of its own to look at the state afterwards.
uint8_t RunTreeApp(TreeAppState& state);

}
