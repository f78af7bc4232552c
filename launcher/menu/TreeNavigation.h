#pragma once

// Collapsing, expanding and searching the built QPRC of the current window.
//
// All three run on the tree window's thread, inside its event handling, and
// act on that thread's current window (the tree list is control 2). They
// change only the sign of QPRC.LEVEL; rows stay where they are.

#include "menu/MenuState.h"

namespace qurvo {

// Closes every branch (a row is collapsed when the next row is deeper), then
// shows the tree from row 1.
void CollapseAll(MenuState& state);
// Opens every branch; redraws nothing and moves no selection.
void ExpandAll(MenuState& state);
// loc:row 1, row 1 into the record buffer, DISPLAY: the last step of
// CollapseAll, which the expand-all button takes too.
void ShowFromFirstRow(MenuState& state);
// Makes the next row after the current one whose text matches loc:find the
// tree list's current row; asks whether to start over from the top when no
// row does.
void SearchTree(MenuState& state);

}
