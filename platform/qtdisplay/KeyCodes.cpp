/*
 * Translates a runtime key code to Qt by splitting it into base key and modifier bits, mapping
 * each, and joining them again.
 */
#include "KeyCodes.h"

#include "runtime/Properties.h"

namespace qtdisplay {

QKeySequence keySequence(int keycode)
{
    using namespace rt::KEY;
    const int base = keycode & BaseKey;
    // Stays 0 when no branch matches; letters and digits pass unchanged because Qt's key values
    // equal their character codes.
    int key = 0;
    if ((base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9'))
        key = base;
    else if (base >= F(1) && base <= F(12))
        key = Qt::Key_F1 + (base - F(1));
    else if (base == Enter)
        key = Qt::Key_Return;
    else if (base == Escape)
        key = Qt::Key_Escape;
    else if (base == Tab)
        key = Qt::Key_Tab;
    // A stray bit outside both masks rejects the whole code.
    if (key == 0 || (keycode & ~(BaseKey | Modifiers)) != 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (keycode & Shift)
        mods |= Qt::ShiftModifier;
    if (keycode & Ctrl)
        mods |= Qt::ControlModifier;
    if (keycode & Alt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

}
