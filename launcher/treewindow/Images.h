#pragma once

// The tree window's images, kept as data: the hand cursor over the tree
// list and the icon of the button that hides the window.

#include "runtime/WindowDecl.h"

#include <cstdint>

namespace qurvo {

// "mano.cur": 32x32, black and white with a transparency mask, a hand with
// the index finger up; hot spot at the finger tip (13, 3).
const rt::ImageDecl& MANO_CUR();

// "subir1.ico": 20x17 ARGB, every visible pixel 0x002FAAFB (r251 g170 b47):
// an up arrow on a short stem standing on a box with a horizontal slot.
const rt::ImageDecl& SUBIR1_ICO();

// The one colour of SUBIR1_ICO as an opaque ARGB pixel.
inline constexpr uint32_t kSubirArgb = 0xFFFBAA2Fu;

}
