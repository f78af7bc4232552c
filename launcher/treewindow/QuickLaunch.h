#pragma once

// The quick launcher: a small window over the tree, with a field and the
// list of the procedures whose text, group or code holds what is typed
// (QuickMatch.h), found again at every change of the field. With nothing
// typed the list holds the person's recent procedures, then their
// favourites not among them. Enter, or a double click on a row, chooses
// it; a click on a row's star, or Ctrl+B, pins it as a favourite or unpins
// it, in the store, for the person logged in.
//
// It runs on the tree window's thread, inside the tree's handling of an
// event, and offers only the procedure rows of that tree's QPRC: what the
// person's own filtered tree shows. It starts nothing itself: it gives the
// chosen row back, and the tree starts it as its own list would. While it
// is open the tree handles no event; what the frame sends the tree
// meanwhile (the show-tree event, a close) waits for the tree.

#include "runtime/Window.h"

namespace qurvo {

struct TreeAppState;

// Runs the launcher over `state`'s tree; the QPRC row chosen, 0 when the
// launcher was closed without a choice.
long RunQuickLaunch(TreeAppState& state);

}
