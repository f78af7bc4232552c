#pragma once

// The variables TreeApp binds to the tree window and hands to BuildTree,
// for the suites that build the menu.

#include "menu/MenuState.h"
#include "menu/Qprc.h"
#include "runtime/FixedString.h"

#include <cstdint>

namespace bench {

struct MenuVariables {
    qurvo::QPRCQueue QPRC;
    rt::FixedString<1> secProc;
    rt::FixedString<255> find;
    uint8_t exact = 0;
    int32_t row = 0;
    qurvo::MenuState menu { QPRC, secProc, find, exact, row };
};

}
