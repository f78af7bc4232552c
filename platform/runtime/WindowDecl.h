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
#include "ListFormat.h"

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
    // A column of pictures instead of text: its field is a number, and a
    // row shows `image` where it is not 0, `noImage` where it is (resource
    // names of images). A click on such a cell is the list's accepted event
    // with the row and the column (Event::column).
    std::string_view image {};
    std::string_view noImage {};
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
    // An entry that tells its window of every change the user makes: each is
    // a new-selection event carrying the entry's text (an entry otherwise
    // hands its text over when it is accepted or left).
    bool immediate = false;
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

// Whether `window` is well declared, checked where it is written:
//
//     static_assert(rt::wellDeclared(kWindow, BindingIndex::Count));
//
// `bindings` is the number of variables its open hands over (-1: as many
// as its controls bind). A fault stops the compile at that assertion, in a
// call of the function below named after what is wrong.
consteval bool wellDeclared(const WindowDecl& window, int bindings = -1);
consteval bool wellDeclared(std::span<const WindowDecl* const> windows, int bindings = -1);

// The faults a declaration can have. Declared only: a call of one cannot
// be evaluated at compile time, which is the point.
namespace declarationFault {
void theWindowNamesItsStructure();
void controlsAreNumbered1UpInDeclarationOrder();
void everyControlHasANameStartingWithAQuestionMark();
void noTwoControlsShareAName();
void aContainerIsDeclaredBeforeItsControls();
void aTabIsOnASheetAndOnlyATabHoldsControls();
void everyPlacedControlLiesInsideTheClientArea();
void onlyAListAnEntryOrACheckBoxIsBound();
void boundVariablesAreNumbered0UpInControlOrder();
void theOpenHandsOverAsManyVariablesAsAreBound();
void aListFormatIsForAList();
void everyListFormatIsReadable();
void onlyAnEntryTellsEveryChange();
void aPictureIsForAnEntry();
void dropRowsAreForADropDownList();
void listColumnsAreForAListAndShowAFieldFrom1();
void theDefaultButtonIsOneButton();
void theFirstFocusIsAControlOfTheWindow();
void theLeastSizeIsNoMoreThanTheDeclaredSize();
}

namespace detail {

constexpr bool declared(int value) { return value != kDefault; }

// The control numbered `number` of a window whose controls are numbered in order.
constexpr const ControlDecl& control(const WindowDecl& window, int number) { return window.controls[number - 1]; }

constexpr bool placedInside(const Rect& at, const Rect& area)
{
    if (!declared(at.x) || !declared(at.y))
        return true;
    if (at.x < 0 || at.y < 0 || at.x >= area.width || at.y >= area.height)
        return false;
    if (declared(at.width) && at.x + at.width > area.width)
        return false;
    return !declared(at.height) || at.y + at.height <= area.height;
}

constexpr bool bindable(ControlKind kind)
{
    return kind == ControlKind::List || kind == ControlKind::DropList || kind == ControlKind::Entry
        || kind == ControlKind::Check;
}

constexpr bool isList(ControlKind kind) { return kind == ControlKind::List || kind == ControlKind::DropList; }

}

consteval bool wellDeclared(const WindowDecl& window, int bindings)
{
    namespace fault = declarationFault;
    using detail::declared;
    if (window.structure.empty())
        fault::theWindowNamesItsStructure();
    const int count = static_cast<int>(window.controls.size());
    for (int i = 0; i < count; ++i) {
        if (window.controls[i].number != i + 1)
            fault::controlsAreNumbered1UpInDeclarationOrder();
    }
    // The client area's size, where the window declares it.
    const bool sized = declared(window.at.width) && declared(window.at.height) && window.at.width > 0
        && window.at.height > 0;
    int nextBinding = 0;
    int defaults = 0;
    for (const ControlDecl& c : window.controls) {
        if (c.name.size() < 2 || c.name[0] != '?')
            fault::everyControlHasANameStartingWithAQuestionMark();
        for (const ControlDecl& other : window.controls) {
            if (other.number < c.number && other.name == c.name)
                fault::noTwoControlsShareAName();
        }
        if (c.parent < 0 || c.parent >= c.number)
            fault::aContainerIsDeclaredBeforeItsControls();
        const ControlKind container = c.parent == 0 ? ControlKind::Prompt : detail::control(window, c.parent).kind;
        if ((c.kind == ControlKind::Tab) != (c.parent != 0 && container == ControlKind::Sheet)
            || (c.kind != ControlKind::Tab && c.parent != 0 && container != ControlKind::Tab))
            fault::aTabIsOnASheetAndOnlyATabHoldsControls();
        if (sized && !detail::placedInside(c.at, { 0, 0, window.at.width, window.at.height }))
            fault::everyPlacedControlLiesInsideTheClientArea();
        if (c.binding >= 0 && !detail::bindable(c.kind))
            fault::onlyAListAnEntryOrACheckBoxIsBound();
        if (c.binding >= 0 && c.binding != nextBinding++)
            fault::boundVariablesAreNumbered0UpInControlOrder();
        if (!c.format.empty() && !detail::isList(c.kind))
            fault::aListFormatIsForAList();
        if (!c.format.empty() && !listFormatReadable(c.format))
            fault::everyListFormatIsReadable();
        if (c.immediate && c.kind != ControlKind::Entry)
            fault::onlyAnEntryTellsEveryChange();
        if (!c.picture.empty() && c.kind != ControlKind::Entry)
            fault::aPictureIsForAnEntry();
        if (c.dropRows != 0 && (c.kind != ControlKind::DropList || c.dropRows < 0))
            fault::dropRowsAreForADropDownList();
        for (const ListColumnDecl& column : c.columns) {
            if (!detail::isList(c.kind) || column.field < 1 || column.width <= 0)
                fault::listColumnsAreForAListAndShowAFieldFrom1();
        }
        if (c.isDefault && (c.kind != ControlKind::Button || ++defaults > 1))
            fault::theDefaultButtonIsOneButton();
    }
    if (bindings >= 0 && nextBinding != bindings)
        fault::theOpenHandsOverAsManyVariablesAsAreBound();
    if (window.firstFocus < 0 || window.firstFocus > count)
        fault::theFirstFocusIsAControlOfTheWindow();
    if (window.minWidth < 0 || window.minHeight < 0
        || (sized && (window.minWidth > window.at.width || window.minHeight > window.at.height)))
        fault::theLeastSizeIsNoMoreThanTheDeclaredSize();
    return true;
}

consteval bool wellDeclared(std::span<const WindowDecl* const> windows, int bindings)
{
    for (const WindowDecl* window : windows)
        (void)wellDeclared(*window, bindings);
    return true;
}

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
