#pragma once

// Numbered properties of windows and controls, and key codes.
//
// A property that the runtime gives a meaning is named here; any other
// number is stored and read back unchanged.

namespace rt {

namespace PROP {
inline constexpr int Text = 0x7C00;      // title of the window, text of a control
inline constexpr int Disable = 0x7C5F;   // 1 disables the control
inline constexpr int Hide = 0x7C65;      // 1 hides the window or control, 0 shows it
inline constexpr int Selected = 0x7C8F;  // a list's current row
}

namespace KEY {
inline constexpr int Enter = 0x0D;
inline constexpr int AltF11 = 0x47A;
inline constexpr int AltF12 = 0x47B;
}

}
