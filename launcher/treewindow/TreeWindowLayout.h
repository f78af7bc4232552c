#pragma once

// The tree window as declared data: the window "P1$WINDOW" of the resource
// "qurvO$qurvo001", its ten numbered controls and the images they name.
//
// Its control numbers and its resource and structure names are those the
// host frame knows too (protocol/FrameProtocol.h). TreeApp opens it with four
// bindings, in control order: QPRC for ?List1, loc:exact for ?loc:exact,
// loc:find for ?loc:find and QPRC again for ?List2. The declaration is
// checked when it is compiled (rt::wellDeclared).

#include "protocol/FrameProtocol.h"
#include "runtime/Resources.h"
#include "runtime/WindowDecl.h"

#include <span>

namespace qurvo {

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

// The declaration itself.
const rt::WindowDecl& treeWindowDecl();

// The resource that holds it with its images, and every resource the
// launcher carries (that one and the quick launcher's): the library's entry
// hands them to the module frame, which registers them while the library is
// loaded.
const rt::ResourceDecl& treeWindowResource();
std::span<const rt::ResourceDecl* const> launcherResources();

// The same registration for those that open the window without the module
// frame (the Qt display's tests and benchmarks).
void registerTreeWindowResource();
void unregisterTreeWindowResource();

}
