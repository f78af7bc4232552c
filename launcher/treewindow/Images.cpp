/*
 * Turns two pictures drawn as rows of characters into ARGB pixel arrays while compiling, so
 * nothing is loaded or decoded at run time. Each drawing goes through paint with its own ink
 * table, and the pixels then go into an image declaration that an accessor hands out by reference.
 */
#include "Images.h"
#include "Picture.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace qurvo {

namespace {

// The hand: black outline, white inside, index finger up with its tip at
// (13, 3), which is the hot spot.
constexpr std::array<std::string_view, 32> kHandRows = {
    "................................",
    "................................",
    "................................",
    ".............##.................",
    "............#oo#................",
    "............#oo#................",
    "............#oo#................",
    "............#oo#................",
    "............#oo###..............",
    "............#oo#oo###...........",
    "............#oo#oo#oo###........",
    "............#oo#oo#oo#oo#.......",
    "............#oo#oo#oo#oo#.......",
    ".......##...#oo#oo#oo#oo#.......",
    "......#oo#..#oo#oo#oo#oo#.......",
    "......#ooo#.#ooooooooooo#.......",
    ".......#ooo##ooooooooooo#.......",
    "........#ooooooooooooooo#.......",
    ".........#oooooooooooooo#.......",
    ".........#oooooooooooooo#.......",
    "..........#ooooooooooooo#.......",
    "..........#ooooooooooooo#.......",
    "...........#oooooooooooo#.......",
    "...........#ooooooooooo#........",
    "............#oooooooooo#........",
    "............#oooooooooo#........",
    "............############........",
    "............#oooooooooo#........",
    "............############........",
    "................................",
    "................................",
    "................................",
};
// The alpha byte FF makes the outline opaque black; a plain 0 is what the undrawn '.' cells hold,
// so black without it would equal transparent.
constexpr std::array<Ink, 2> kHandInks = { { { '#', 0xFF000000u }, { 'o', 0xFFFFFFFFu } } };
constexpr auto kHandPixels = paint<32, 32>(kHandRows, kHandInks);

// The "up" icon: an arrow head on a short stem, standing on a box that a
// horizontal slot crosses; one colour on transparent.
constexpr std::array<std::string_view, 17> kSubirRows = {
    ".........##.........",
    "........####........",
    ".......######.......",
    "......########......",
    ".....##########.....",
    "....############....",
    "...##############...",
    ".......######.......",
    ".......######.......",
    ".......######.......",
    "..################..",
    "..################..",
    "..##............##..",
    "..##............##..",
    "..################..",
    "..################..",
    "....................",
};
constexpr std::array<Ink, 1> kSubirInks = { { { '#', kSubirArgb } } };
// Width comes first, then height: 20 characters in each row, 17 rows. A redrawn picture of another
// size needs these, the array's length and the declaration below changed together.
constexpr auto kSubirPixels = paint<20, 17>(kSubirRows, kSubirInks);

constexpr rt::ImageDecl kManoCur { "MANO_CUR", 32, 32, 13, 3, kHandPixels };
constexpr rt::ImageDecl kSubir1Ico { "SUBIR1_ICO", 20, 17, 0, 0, kSubirPixels };

// Pixels lie row by row, so column 13 of row 3 is index 3 * 32 + 13 = 109. Moving the drawing
// without the hot spot stops the build here.
static_assert(kHandPixels[3 * 32 + 13] == 0xFF000000u, "the hot spot lies on the finger tip");
static_assert(kHandPixels[2 * 32 + 13] == 0, "nothing above the finger tip");

}

// The reference is to a constant with static storage: each call gives the same object, and the
// caller frees nothing.
const rt::ImageDecl& MANO_CUR() { return kManoCur; }
const rt::ImageDecl& SUBIR1_ICO() { return kSubir1Ico; }

}
