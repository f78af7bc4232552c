#pragma once

// List formats, read from their own text:
//
//     88L(2)*ITQ'Nombre del Procedimiento'   400L(2)|M@s100@
//
// width; alignment letter (L, R, C, D) and indent in parentheses; then
// modifiers in any order: * colours (the next four fields: text, background,
// selected text, selected background), I icon (the next field), T tree (the
// next field is the signed level), Q'…' the column tooltip, | a right
// border, M a resizable column, @picture@ the column's picture. The column's
// own field comes first, then the fields the modifiers take, in the order of
// the modifiers.

#include "Export.h"

#include <string>
#include <string_view>

namespace rt {

struct ListFormat {
    int width = 0;
    char align = 'L';
    int indent = 0;
    bool colours = false;
    bool icon = false;
    bool tree = false;
    std::string tooltip; // Windows-1252
    bool rightBorder = false;
    bool resizable = false;
    std::string picture; // "s100", without the at signs

    // Field numbers (from 1) of what each part of a row reads; 0 when absent.
    int textField = 1;
    int colourField = 0; // first of four
    int iconField = 0;
    int levelField = 0;
};

struct ListFormatResult {
    ListFormat format;
    std::string error; // empty when the text was read; otherwise names the format and the position
    bool ok() const { return error.empty(); }
};

RT_API ListFormatResult parseListFormat(std::string_view text);

}
