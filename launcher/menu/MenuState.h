#pragma once

// The part of one tree window's state that the menu routines work on.
//
// The tree window owns every variable; MenuState only refers to them, so
// that BuildTree, CollapseAll, ExpandAll and SearchTree read and write the
// window's own QPRC and loc: variables. One MenuState lives as long as the
// window and belongs to the window's thread. The routines address the
// window's controls by the tree window's numbers (qurvo::Control): the tree
// list ?List1, drawing QPRC, and the search entry ?loc:find.

#include "menu/Qprc.h"
#include "protocol/FrameProtocol.h"

#include "runtime/FixedString.h"

#include <cstdint>

namespace qurvo {

struct MenuState {
    QPRCQueue& QPRC;
    rt::FixedString<1>& secProc; // loc:secProc, "1" switches the rights filter on
    rt::FixedString<255>& find;  // loc:find, the search text
    uint8_t& exact;              // loc:exact, 1 for an exact match
    int32_t& row;                // loc:row, the row last read for the tree list

    // Set when the user asked to continue a failed search from the top: the
    // search that the posted accepted event runs then starts at row 1 (and
    // clears it) instead of after the current row.
    bool searchFromTop = false;
};

}
