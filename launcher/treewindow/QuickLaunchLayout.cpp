/*
 * Declares the quick launcher's window, its controls and its two star images as compile-time
 * constants, and gives them out through two accessors. One drawing is painted with two palettes
 * into the pixels of both stars, and the list's first column refers to those images by name.
 * Column fields count from 1 in the order of QuickRow::fields, so 2 is FAVORITO, which fill() sets
 * to 1 or 0; FILA is in no column and only carries the tree's row.
 */
#include "QuickLaunchLayout.h"

#include "Picture.h"

#include "runtime/Cp1252.h"
#include "runtime/ListFormat.h"

#include <array>

namespace qurvo {

namespace {

using namespace rt::literals;
using rt::ControlKind;

// A five-pointed star, 13 pixels square: drawn full for a favourite, as an
// outline (white inside, seen on a selected row too) where a click would
// pin the row.
constexpr std::array<std::string_view, 13> kStarRows = {
    "......#......",
    ".....#o#.....",
    ".....#o#.....",
    "....#ooo#....",
    "#####ooo#####",
    ".#ooooooooo#.",
    "..#ooooooo#..",
    "...#ooooo#...",
    "...#ooooo#...",
    "..#ooo#ooo#..",
    "..#oo#.#oo#..",
    ".#o##...##o#.",
    ".##.......##.",
};
// Both palettes must have an ink for '#' and 'o', the two marks the drawing uses, or paint() stops
// the build.
constexpr std::array<Ink, 2> kFullInks = { { { '#', 0xFF8A6A00u }, { 'o', 0xFFF2B705u } } };
constexpr std::array<Ink, 2> kOutlineInks = { { { '#', 0xFF7A7A7Au }, { 'o', 0xFFFFFFFFu } } };
constexpr auto kFullPixels = paint<13, 13>(kStarRows, kFullInks);
constexpr auto kOutlinePixels = paint<13, 13>(kStarRows, kOutlineInks);
constexpr rt::ImageDecl kFullStar { "ESTRELLA_ICO", 13, 13, 0, 0, kFullPixels };
constexpr rt::ImageDecl kOutlineStar { "ESTRELLA0_ICO", 13, 13, 0, 0, kOutlinePixels };

constexpr long kWhite = 0x00FFFFFF;
// The size fits the control positions and the margins fitToSize() keeps: the list ends at 20 + 130
// = 150, leaving 26 of 176 below it, and at 4 + 252 = 256, leaving 4 of 260 beside it. A change
// here has to be matched there.
constexpr int kWidth = 260;
constexpr int kHeight = 176;

// The star, the procedure with its group, the code; the list's last column
// takes what the others leave.
constexpr rt::ListColumnDecl kColumns[] = {
    { .heading = "", .width = 12, .field = 2, .image = kFullStar.name, .noImage = kOutlineStar.name },
    { .heading = "Procedimiento", .width = 170, .field = 1 },
    { .heading = "Código"_cp, .width = 60, .field = 3 },
};

// clang-format off
constexpr std::array<rt::ControlDecl, QuickControl::Count> kControls = { {
    { .number = QuickControl::Prompt, .name = "?Prompt1", .kind = ControlKind::Prompt, .at = { 4, 6, 34, 10 },
        .text = "Buscar:" },
    { .number = QuickControl::Typed, .name = "?loc:texto", .kind = ControlKind::Entry, .at = { 40, 4, 216, 12 },
        .background = kWhite, .tooltip = "Parte del nombre, del grupo o del código de un procedimiento"_cp,
        .picture = "@s100", .binding = QuickBinding::Typed, .accessibleName = "Buscar procedimiento",
        .immediate = true },
    { .number = QuickControl::Hits, .name = "?Lista", .kind = ControlKind::List, .at = { 4, 20, 252, 130 },
        .background = kWhite, .format = "200L(2)|M", .binding = QuickBinding::Hits,
        .accessibleName = "Procedimientos", .columns = kColumns },
    { .number = QuickControl::Help, .name = "?Ayuda", .kind = ControlKind::Prompt, .at = { 4, 153, 252, 20 },
        .text = "Intro o doble clic: lo inicia. La estrella o Ctrl+B: lo fija entre los favoritos o lo quita. "
                "Esc: cierra." },
} };
// clang-format on

static_assert(kControls[QuickControl::Hits - 1].columns[QuickControl::StarColumn - 1].image == kFullStar.name,
    "the star is the column the protocol names");

constexpr rt::WindowDecl kWindow {
    .structure = kQuickLaunchStructure,
    .at = { rt::kDefault, rt::kDefault, kWidth, kHeight },
    .title = "Lanzador rápido"_cp,
    .font = { "MS Sans Serif", 8, 400, rt::kNoColour },
    .controls = kControls,
    .dialog = true,
    .firstFocus = QuickControl::Typed,
    .minWidth = 160,
    .minHeight = 90,
};

// Count must equal the number of bindings Init() passes to Window::open, in the same order: the
// typed text as 0, the row queue as 1.
static_assert(rt::wellDeclared(kWindow, QuickBinding::Count));

// These tables hold addresses, so what they point to must keep static storage. An array size
// larger than its list would leave null entries.
constexpr std::array<const rt::WindowDecl*, 1> kWindows = { &kWindow };
constexpr std::array<const rt::ImageDecl*, 2> kImages = { &kFullStar, &kOutlineStar };
constexpr rt::ResourceDecl kResource { kQuickLaunchResource, kWindows, kImages };

}

// Both references are to constants that live as long as the program; the caller owns nothing.
const rt::WindowDecl& quickLaunchDecl() { return kWindow; }
const rt::ResourceDecl& quickLaunchResource() { return kResource; }

}
