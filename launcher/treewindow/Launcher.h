#pragma once

// Launching the procedure of an accepted tree row.
//
// DispatchRow looks at the system code of the current QPRC record: a
// "SisDocum" row goes to LaunchProcedure, a "Salir" row closes the tree
// window, anything else does nothing. LaunchProcedure finds the row's
// procedure in the launch table and STARTs it on a new thread; with the
// hide-tree option "1" the window then hides itself and tells the host
// frame which thread it started. Both run on the tree window's thread.

#include <cstddef>

namespace qurvo {

struct TreeAppState;

// Every launched procedure asks for at least this much stack.
inline constexpr std::size_t kLaunchStack = 25000;

void DispatchRow(TreeAppState& state);
void LaunchProcedure(TreeAppState& state);

}
