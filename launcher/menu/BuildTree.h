#pragma once

// Building QPRC from the menu table.
//
// BuildTree appends to QPRC (the window empties it with FREE first): every
// row of the menu table, procedure rows only when the rights filter lets
// them through, then numbers ("001"...) and colours every row it holds.
// The rights filter is on while loc:secProc is "1": each procedure row is
// then offered to DOLKI:O_VERIFI, in table order, and dropped on a 0.

#include "menu/MenuState.h"
#include "menu/Qprc.h"

#include <cstdint>

namespace qurvo {

void BuildTree(MenuState& state);
// Composes the eighteen rows in the record buffer and appends them.
void FillMenuTable(MenuState& state);
// Appends the procedure row in the record buffer, unless the user may not run it.
void AddMenuRow(MenuState& state);
// Sets the four colours of `record` from its signed LEVEL.
void ColorRow(QPRCRecord& record);

// The colour table of ColorRow, by the signed level a row has when coloured.
namespace MenuColor {
inline constexpr int32_t Default = -1;
inline constexpr int32_t Red = 0x000000FF;
inline constexpr int32_t Magenta = 0x00FF00FF;
inline constexpr int32_t DarkRed = 0x00000080;
inline constexpr int32_t Black = 0x00000000;
inline constexpr int32_t Yellow = 0x0000FFFF;
}

}
