#pragma once

// The runtime's key codes as Qt key sequences.
//
// A code is a base key (letters and digits by their character, F1 to F12
// from 0x70, Enter 0x0D, Escape 0x1B, Tab 0x09) plus modifier bits: Shift
// 0x100, Ctrl 0x200, Alt 0x400; so Alt+F11 is 0x47A.

#include <QKeySequence>

namespace qtdisplay {

// An empty sequence for a code that no key makes.
QKeySequence keySequence(int keycode);

}
