/*
 * Splits a runtime key code into its base key and modifier bits and rebuilds it as a Qt sequence.
 */
#include "KeyCodes.h"

namespace qtdisplay {

namespace {
constexpr int kShift = 0x100;
constexpr int kCtrl = 0x200;
constexpr int kAlt = 0x400;
}

QKeySequence keySequence(int keycode)
{
    int base = keycode & 0xFF;
    int key = 0;
    if ((base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9'))
        key = base;
    else if (base >= 0x70 && base <= 0x7B)
        key = Qt::Key_F1 + (base - 0x70);
    else if (base == 0x0D)
        key = Qt::Key_Return;
    else if (base == 0x1B)
        key = Qt::Key_Escape;
    else if (base == 0x09)
        key = Qt::Key_Tab;
    // 0x7FF spans the base byte and the three modifier bits, so 0x841 is refused for its 0x800
    // rather than read as a plain A.
    if (key == 0 || (keycode & ~0x7FF) != 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (keycode & kShift)
        mods |= Qt::ShiftModifier;
    if (keycode & kCtrl)
        mods |= Qt::ControlModifier;
    if (keycode & kAlt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

}
