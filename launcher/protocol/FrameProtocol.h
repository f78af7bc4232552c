#pragma once

// What the launcher and the host frame agree on, and all that they share.
//
// The frame opens libqurvo.so with dlopen and calls its three exports,
// named here. Before a tree opens it hands the launcher the context of the
// session (TreeContext below, through the data module's shared globals;
// the person's own, WAM:Usuario, WAM:Grupo and the action rights, the
// security module's LOGIN sets). The rest of their conversation is numbers:
// the notifications that the tree window sends to the frame's thread, the
// events the frame posts back, and the names and numbers by which the
// frame's scripted sessions find the tree window and its controls. This
// header is the only part of the launcher the frame compiles against; the
// launcher's own code uses the same constants.

#include <string>
#include <string_view>

// The labels of the three exports in libqurvo.so's symbol table (macros,
// for the labels the compiler writes).
#define QURVO_EXPORT_INIT "QURVO:INIT"
#define QURVO_EXPORT_KILL "QURVO:KILL"
#define QURVO_EXPORT_TREEAPP "QURVO:TREEAPP"

namespace qurvo {

// The exports by name, for dlsym and START: Init (an ErrorClass and an
// INIClass reference), Kill and TreeApp (no arguments).
namespace Export {
inline constexpr const char* Init = QURVO_EXPORT_INIT;
inline constexpr const char* Kill = QURVO_EXPORT_KILL;
inline constexpr const char* TreeApp = QURVO_EXPORT_TREEAPP;
}

// What the frame hands the launcher for its trees, each in the shared
// global the tree window reads at its set-up (texts in Windows-1252).
struct TreeContext {
    std::string app;           // WAM:Aplicacion, the application of every security question
    std::string hideTree;      // WAM:OcultaArbol: "1", the tree hides after a launch
    std::string callerProcess; // WAM:Proceso: the caller's procedure, whose row the tree opens at
    bool titled = false;       // element 81 of GLO:Boton "S": the tree window's title and its two settings
    std::string version;       // WAM:CnfOpcion: named in the caption of the security question
};

// NOTIFY codes from the tree window to the frame, which runs on thread 1.
namespace TreeNotify {
inline constexpr int SetUp = 1;   // parameter 0: the window is set up
inline constexpr int Hidden = 2;  // parameter: the thread last launched from the tree, 0 none
inline constexpr int Refused = 3; // parameter: the alerted key whose tool the user may not use
inline constexpr long HostThread = 1;
}

// The frame posts this event to the tree window's thread to show it again.
inline constexpr int kShowTreeEvent = 99999;
// The frame's Ctrl+K: the frame posts this event to the tree window's
// thread, which opens its quick launcher over the tree (as its own Ctrl+K
// does); whatever it starts, it starts as the tree does.
inline constexpr int kQuickLaunchEvent = 99998;

// The tree window: the window structure of the library's resource.
inline constexpr std::string_view kTreeResource = "qurvO$qurvo001";
inline constexpr std::string_view kTreeStructure = "P1$WINDOW";

// The tree window's controls, numbered in declaration order.
namespace Control {
inline constexpr int Window = 0;
inline constexpr int Button1 = 1; // "Definidos por Usuario"
inline constexpr int List1 = 2;   // the menu tree
inline constexpr int Sheet1 = 3;
inline constexpr int Tab1 = 4;
inline constexpr int locExact = 5; // ?loc:exact, exact-match check box
inline constexpr int locFind = 6;  // ?loc:find, search entry
inline constexpr int List2 = 7;    // flat drop-down of every row
inline constexpr int Button7 = 8;  // "&Expandir Todo"
inline constexpr int Button4 = 9;  // icon button that hides the window
inline constexpr int Button8 = 10; // "Contraer Todo"
inline constexpr int Count = 10;
}

// The quick launcher: a small window of its own resource, opened on the
// tree window's thread, and its controls.
inline constexpr std::string_view kQuickLaunchResource = "qurvO$qurvo002";
inline constexpr std::string_view kQuickLaunchStructure = "LANZA$WINDOW";
namespace QuickControl {
inline constexpr int Prompt = 1;
inline constexpr int Typed = 2; // the field, which filters the list at every change
inline constexpr int Hits = 3;  // the procedures found: a star, the row with its group, the code
inline constexpr int Help = 4;
inline constexpr int Count = 4;
inline constexpr int StarColumn = 1; // the column of ?Hits whose click pins or unpins
}

}
