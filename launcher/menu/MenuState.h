#pragma once

// The part of one tree window's state that the menu routines work on.
//
// The tree window owns every variable; MenuState only refers to them, so
// that BuildTree, CollapseAll, ExpandAll and SearchTree read and write the
// window's own QPRC and loc: variables. One MenuState lives as long as the
// window and belongs to the window's thread.

#include "menu/Qprc.h"

#include "runtime/FixedString.h"

#include <cstdint>

// Control numbers of the tree window that the menu routines address.
namespace MenuControl {
inline constexpr int Window = 0;
inline constexpr int List1 = 2;   // the tree list, drawing QPRC
inline constexpr int LocFind = 6; // the search entry, bound to loc:find
}

struct MenuState {
    QPRCQueue& QPRC;
    rt::FixedString<1>& secProc;  // loc:secProc, "1" switches the rights filter on
    rt::FixedString<255>& find;   // loc:find, the search text
    uint8_t& exact;               // loc:exact, 1 for an exact match
    int32_t& row;                 // loc:row, the row last read for the tree list

    // Set when the user asked to continue a failed search from the top: the
    // search that the posted accepted event runs then starts at row 1 (and
    // clears it) instead of after the current row.
    bool searchFromTop = false;
};
