#pragma once

// The runtime's key codes (rt::KEY) as Qt key sequences.
//
// A code is a base key (letters and digits by their character, the
// function keys, Enter, Escape, Tab) plus the modifier bits Shift, Ctrl and
// Alt.

#include <QKeySequence>

namespace qtdisplay {

// An empty sequence for a code that no key makes.
QKeySequence keySequence(int keycode);

}
