#pragma once

// Windows declared as data.
//
// A module keeps its windows and images as constexpr declarations in its
// resources (Resources.h) and opens a window by resource and structure name.
// Texts are Windows-1252 (write them with the _cp literal). Positions and
// sizes are dialog units of the window font: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its
// height; every position is measured from the client area's top left
// corner, also for controls on a tab page. kDefault leaves a value to the
// display. Colours are 0x00BBGGRR; -1 is "no colour of its own". Every
// member has a default, so that a declaration names only what it sets, with
// designated initializers: { .number = 2, .name = "?List1", ... }.

#include "Event.h"

#include <climits>
#include <cstdint>
#include <span>
#include <string_view>

namespace rt {

inline constexpr int kDefault = INT_MIN;
inline constexpr long kNoColour = -1;

enum class ControlKind : uint8_t {
    Button,   // push button: text (with & for the mnemonic) or icon
    List,     // list box drawing the rows of a bound queue through its format
    Sheet,    // tab control
    Tab,      // one page of a sheet
    Check,    // check box bound to a BYTE
    Entry,    // single-line entry bound to a STRING
    DropList, // drop-down list drawing the rows of a bound queue
    Prompt,   // static text
};

struct FontDecl {
    std::string_view face {}; // empty: the window's font
    int points = 0;
    int weight = 400;
    long colour = kNoColour;
};

// One column of a list that shows more than its format's text: its heading,
// its width in dialog units and the field (from 1) of the bound queue's
// record that it shows. A list declares them in a table; one more column is
// one more entry.
struct ListColumnDecl {
    std::string_view heading {};
    int width = 0;
    int field = 1;
};

struct ControlDecl {
    int number = 0;           // 1.. in declaration order; 0 is the window
    std::string_view name {}; // "?List1"
    ControlKind kind = ControlKind::Prompt;
    int parent = 0; // containing control (a tab page), 0 the window
    Rect at { kDefault, kDefault, kDefault, kDefault };
    std::string_view text {};
    FontDecl font {};
    long background = kNoColour;
    long foreground = kNoColour;
    std::string_view tooltip {};
    std::string_view statusText {};
    std::string_view cursor {};       // resource name of an image ("MANO_CUR"), empty: standard
    std::string_view icon {};         // resource name of an image ("SUBIR1_ICO")
    std::string_view format {};       // list format text
    std::string_view picture {};      // entry picture, "@s255"
    int dropRows = 0;                 // rows a drop-down list shows at most
    int binding = -1;                 // index of the bound variable among the open's bindings
    std::string_view trueValue = "1"; // check box values
    std::string_view falseValue = "0";
    // What a screen reader calls a control whose text, tooltip and status
    // text say nothing (an icon button, a list).
    std::string_view accessibleName {};
    // The window's default button: Enter presses it wherever the key is not
    // a control's own (an entry's, a drop-down's).
    bool isDefault = false;
    // A list's columns, each with its heading; empty: the format's one
    // column, without a heading.
    std::span<const ListColumnDecl> columns {};
};

struct WindowDecl {
    std::string_view structure {}; // "P1$WINDOW"
    Rect at { kDefault, kDefault, 0, 0 };
    std::string_view title {};
    FontDecl font {};
    long background = kNoColour;
    std::span<const ControlDecl> controls {};
    // What a screen reader calls the window while it has no title.
    std::string_view accessibleName {};
    // A small window of a procedure: kept above the window it was opened
    // over (or the host's frame), closed by Esc like its close box.
    bool dialog = false;
    // The control that has the focus when the window opens; 0 leaves it to
    // the display (the first in the tab order).
    int firstFocus = 0;
    // The least client area, in dialog units, that the user may make it:
    // below it controls would be cut off. 0: no least width or height.
    int minWidth = 0;
    int minHeight = 0;
};

// An image kept as data: ARGB pixels, row by row (0xAARRGGBB, alpha 0 is
// transparent). A cursor has a hot spot.
struct ImageDecl {
    std::string_view name {}; // "MANO_CUR"
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::span<const uint32_t> argb {};
};

}
