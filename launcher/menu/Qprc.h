#pragma once

// QPRC, the menu tree of one tree window: one row per menu entry, read and
// written through the queue's single record buffer.
//
// The absolute value of LEVEL is the row's depth (1 root, 2 group, 3
// procedure); a negative LEVEL marks a collapsed row, whose following deeper
// rows the tree list hides. Colours are 0x00BBGGRR; -1 means the list's
// default colour. Field numbers (from 1) are the order of `fields`: the tree
// list draws fields 1 to 7, the lookup by key uses field 10.

#include "runtime/FixedString.h"
#include "runtime/Queue.h"

#include <cstdint>
#include <tuple>

namespace qurvo {

struct QPRCRecord {
    rt::FixedString<100> TEXTO;
    int32_t NORMALFG = 0;
    int32_t NORMALBG = 0;
    int32_t SELECTEDFG = 0;
    int32_t SELECTEDBG = 0;
    int32_t ICONO = 0;
    int32_t LEVEL = 0;
    uint8_t BOTON = 0;
    rt::FixedString<3> ORDEN;
    rt::FixedString<255> PROCEDIMIENTO;
    rt::FixedString<30> PROCESO;
    rt::FixedString<30> MODULO;

    static constexpr auto fields = std::make_tuple(&QPRCRecord::TEXTO, &QPRCRecord::NORMALFG, &QPRCRecord::NORMALBG,
        &QPRCRecord::SELECTEDFG, &QPRCRecord::SELECTEDBG, &QPRCRecord::ICONO, &QPRCRecord::LEVEL, &QPRCRecord::BOTON,
        &QPRCRecord::ORDEN, &QPRCRecord::PROCEDIMIENTO, &QPRCRecord::PROCESO, &QPRCRecord::MODULO);
};

static_assert(std::tuple_size_v<decltype(QPRCRecord::fields)> == 12, "QPRC has twelve fields");

using QPRCQueue = rt::Queue<QPRCRecord>;

}
