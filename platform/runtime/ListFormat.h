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
// the modifiers. A quote inside the tooltip is written twice ('').
//
// The reader is constexpr, so a declaration can check its formats when it
// is compiled: static_assert(rt::listFormatReadable("88L(2)*ITQ'x'")).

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

namespace detail {

enum class FormatFault {
    None,
    NoWidth, // the text does not start with the column width
    WidthTooLarge,
    NoAlignment, // the width is not followed by L, R, C or D
    BadIndent,   // "(" not followed by digits and ")"
    UnknownModifier,
    RepeatedModifier,
    UnclosedTooltip, // Q without a quoted text, or its closing quote missing
    UnclosedPicture, // @ without its closing @
    EmptyPicture,
};

// What the reader found, as views into the format text.
struct FormatParts {
    int width = 0;
    char align = 'L';
    int indent = 0;
    bool colours = false, icon = false, tree = false, rightBorder = false, resizable = false;
    bool hasTooltip = false;
    std::string_view tooltipRaw; // between the quotes, '' still doubled
    std::string_view picture;
    int colourField = 0, iconField = 0, levelField = 0;
    FormatFault fault = FormatFault::None;
    std::size_t position = 0; // from 1: where the fault was found
};

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr FormatParts readListFormat(std::string_view s)
{
    FormatParts p;
    std::size_t i = 0;
    auto fail = [&](FormatFault f, std::size_t at) {
        p.fault = f;
        p.position = at + 1;
        return p;
    };
    auto number = [&](int& out) {
        long v = 0;
        while (i < s.size() && isDigit(s[i])) {
            v = v * 10 + (s[i] - '0');
            if (v > 100000)
                return false;
            ++i;
        }
        out = static_cast<int>(v);
        return true;
    };

    if (s.empty() || !isDigit(s[0]))
        return fail(FormatFault::NoWidth, 0);
    if (!number(p.width))
        return fail(FormatFault::WidthTooLarge, 0);
    if (i >= s.size() || (s[i] != 'L' && s[i] != 'R' && s[i] != 'C' && s[i] != 'D'))
        return fail(FormatFault::NoAlignment, i);
    p.align = s[i++];
    if (i < s.size() && s[i] == '(') {
        std::size_t open = i++;
        if (i >= s.size() || !isDigit(s[i]) || !number(p.indent) || i >= s.size() || s[i] != ')')
            return fail(FormatFault::BadIndent, open);
        ++i;
    }

    int nextField = 2; // field 1 is the column's own text
    while (i < s.size()) {
        std::size_t at = i;
        char c = s[i++];
        auto once = [&](bool& flag) {
            if (flag)
                return false;
            flag = true;
            return true;
        };
        switch (c) {
        case '*':
            if (!once(p.colours))
                return fail(FormatFault::RepeatedModifier, at);
            p.colourField = nextField;
            nextField += 4;
            break;
        case 'I':
            if (!once(p.icon))
                return fail(FormatFault::RepeatedModifier, at);
            p.iconField = nextField++;
            break;
        case 'T':
            if (!once(p.tree))
                return fail(FormatFault::RepeatedModifier, at);
            p.levelField = nextField++;
            break;
        case '|':
            if (!once(p.rightBorder))
                return fail(FormatFault::RepeatedModifier, at);
            break;
        case 'M':
            if (!once(p.resizable))
                return fail(FormatFault::RepeatedModifier, at);
            break;
        case 'Q': {
            if (!once(p.hasTooltip))
                return fail(FormatFault::RepeatedModifier, at);
            if (i >= s.size() || s[i] != '\'')
                return fail(FormatFault::UnclosedTooltip, at);
            std::size_t start = ++i;
            for (;;) {
                if (i >= s.size())
                    return fail(FormatFault::UnclosedTooltip, at);
                if (s[i] == '\'') {
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            p.tooltipRaw = s.substr(start, i - start);
            ++i;
            break;
        }
        case '@': {
            if (!p.picture.empty())
                return fail(FormatFault::RepeatedModifier, at);
            std::size_t close = s.find('@', i);
            if (close == std::string_view::npos)
                return fail(FormatFault::UnclosedPicture, at);
            if (close == i)
                return fail(FormatFault::EmptyPicture, at);
            p.picture = s.substr(i, close - i);
            i = close + 1;
            break;
        }
        default: return fail(FormatFault::UnknownModifier, at);
        }
    }
    return p;
}

}

// Whether `text` is a list format that parseListFormat() reads.
constexpr bool listFormatReadable(std::string_view text)
{
    return detail::readListFormat(text).fault == detail::FormatFault::None;
}

}
