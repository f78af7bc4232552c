#pragma once

// The quick launcher as declared data: the window "LANZA$WINDOW" of the
// resource "qurvO$qurvo002", with the two stars its list draws.
//
// Its names and control numbers are those the host frame knows too
// (protocol/FrameProtocol.h). It is opened with two bindings: the typed
// text for the field, and the queue of the procedures found for the list,
// whose record is QuickRow.

#include "protocol/FrameProtocol.h"
#include "runtime/FixedString.h"
#include "runtime/Queue.h"
#include "runtime/Resources.h"
#include "runtime/WindowDecl.h"

#include <cstdint>
#include <tuple>

namespace qurvo {

// One procedure found: the row's shown text with its group, whether it is a
// favourite (the star), its code, and the tree's row it stands for.
struct QuickRow {
    rt::FixedString<200> TEXTO;
    int32_t FAVORITO = 0;
    rt::FixedString<30> CODIGO;
    int32_t FILA = 0;
    static constexpr auto fields = std::make_tuple(
        &QuickRow::TEXTO, &QuickRow::FAVORITO, &QuickRow::CODIGO, &QuickRow::FILA);
};
using QuickRowQueue = rt::Queue<QuickRow>;

namespace QuickBinding {
inline constexpr int Typed = 0;
inline constexpr int Hits = 1;
inline constexpr int Count = 2;
}

const rt::WindowDecl& quickLaunchDecl();
// The resource that holds it with the star images.
const rt::ResourceDecl& quickLaunchResource();

}
