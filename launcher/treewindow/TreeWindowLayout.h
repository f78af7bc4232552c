#pragma once

// The tree window as declared data: the window "P1$WINDOW" of the resource
// "qurvO$qurvo001", its ten numbered controls and the images they name.
//
// TreeApp opens it with four bindings, in control order: QPRC for ?List1,
// loc:exact for ?loc:exact, loc:find for ?loc:find and QPRC again for
// ?List2. The declaration is checked at compile time (numbers in order,
// bindings in order, every control inside the client area).

#include "runtime/WindowDecl.h"

#include <string_view>

namespace qurvo {

namespace Control {
inline constexpr int Window = 0;
inline constexpr int Button1 = 1;   // "Definidos por Usuario"
inline constexpr int List1 = 2;     // the menu tree
inline constexpr int Sheet1 = 3;
inline constexpr int Tab1 = 4;
inline constexpr int locExact = 5;  // ?loc:exact, exact-match check box
inline constexpr int locFind = 6;   // ?loc:find, search entry
inline constexpr int List2 = 7;     // flat drop-down of every row
inline constexpr int Button7 = 8;   // "&Expandir Todo"
inline constexpr int Button4 = 9;   // icon button that hides the window
inline constexpr int Button8 = 10;  // "Contraer Todo"
inline constexpr int Count = 10;
}

// What ?List1 leaves of the client area at its right and bottom edges, in
// dialog units: at the declared size, and after every resize.
namespace List1Margin {
inline constexpr int Right = 4;
inline constexpr int Bottom = 3;
}

// Binding indexes of Window::open's variable list.
namespace BindingIndex {
inline constexpr int List1Queue = 0;
inline constexpr int Exact = 1;
inline constexpr int Find = 2;
inline constexpr int List2Queue = 3;
inline constexpr int Count = 4;
}

inline constexpr std::string_view kTreeResource = "qurvO$qurvo001";
inline constexpr std::string_view kTreeStructure = "P1$WINDOW";

// The declaration itself.
const rt::WindowDecl& treeWindowDecl();

// Called by the module frame at load and unload.
void registerTreeWindowResource();
void unregisterTreeWindowResource();

}
