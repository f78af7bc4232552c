#pragma once

// Numbered properties of windows and controls, and key codes.
//
// Every number the system's code sets or reads is named here, once. A
// property that the runtime gives a meaning is in the first group; the
// others it stores and reads back unchanged, and so would any number
// without a name.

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

    // Set and read by the tree window; the runtime and its displays give
    // them no meaning, and what they would change on the screen is not
    // known. Each is named after what the system's code does with it.
    // The two the window is given with its own title: 19 and 16.
    static constexpr int TitledFirst = 0x7A47;
    static constexpr int TitledSecond = 0x7A48;
    // The window's: 0 at set-up, 10 each time a row of the tree is accepted.
    static constexpr int AcceptedRowMark = 0x7C86;
    // The tree list's: 10 at set-up.
    static constexpr int TreeListSetUp = 0x7CFD;
    // Where the search places the row it found: the tree list's is set to
    // the window's, less the list's FoundRowShift, less 1.
    static constexpr int FoundRowPlace = 0x7C05;
    static constexpr int FoundRowShift = 0x7C03;

    PROP(int control, int property);
    operator long() const { return m_value; }

private:
    long m_value;
};

// Key codes: a base key plus modifier bits. A display reports a key press
// as an AlertKey event with the code; the window keeps it only when the
// key is alerted.
namespace KEY {
inline constexpr int Tab = 0x09;
inline constexpr int Enter = 0x0D;
inline constexpr int Escape = 0x1B;
// F1 to F12: F(1) to F(12).
constexpr int F(int n) { return 0x6F + n; }

inline constexpr int Shift = 0x100;
inline constexpr int Ctrl = 0x200;
inline constexpr int Alt = 0x400;
inline constexpr int BaseKey = 0xFF; // the bits of the base key
inline constexpr int Modifiers = Shift | Ctrl | Alt;

inline constexpr int CtrlB = Ctrl | 'B';
inline constexpr int CtrlK = Ctrl | 'K';
inline constexpr int AltF11 = Alt | F(11);
inline constexpr int AltF12 = Alt | F(12);
}

}
