#pragma once

// Numbered properties of windows and controls, and key codes.
//
// A property that the runtime gives a meaning is named here; any other
// number is stored and read back unchanged.

#include "Export.h"

namespace rt {

// The property numbers, and PROP(control, property) itself: the value of a
// property of the calling thread's current window, read as a number (0
// without a window). As with EVENT, the numbers and the reading share one
// name, so PROP is a type whose members are the numbers.
struct RT_API PROP {
    static constexpr int Text = 0x7C00;     // title of the window, text of a control
    static constexpr int Disable = 0x7C5F;  // 1 disables the control
    static constexpr int Hide = 0x7C65;     // 1 hides the window or control, 0 shows it
    static constexpr int Selected = 0x7C8F; // a list's current row

    PROP(int control, int property);
    operator long() const { return m_value; }

private:
    long m_value;
};

// Key codes. A display reports a key press as an AlertKey event with the
// code; the window keeps it only when the key is alerted.
// A code is the key's own (a letter, a digit, 0x70 + n for F(n+1)), plus
// 0x100 with Shift, 0x200 with Ctrl and 0x400 with Alt.
namespace KEY {
inline constexpr int Enter = 0x0D;
inline constexpr int CtrlB = 0x200 + 'B';
inline constexpr int CtrlK = 0x200 + 'K';
inline constexpr int AltF11 = 0x47A;
inline constexpr int AltF12 = 0x47B;
}

}
