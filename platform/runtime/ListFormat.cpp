/*
 * Turns the result of the constexpr reader into a ListFormat that owns its strings, or into an
 * error text. parseListFormat() lets detail::readListFormat() do all the checking, then either
 * words the fault with its position or copies the parts, reducing doubled quotes in the tooltip.
 */
#include "ListFormat.h"

#include "Cp1252.h"

#include <string>

namespace rt {

namespace {

using detail::FormatFault;

const char* describe(FormatFault fault)
{
    switch (fault) {
    case FormatFault::None: return "read";
    case FormatFault::NoWidth: return "expected the column width (digits)";
    case FormatFault::WidthTooLarge: return "the column width is too large";
    case FormatFault::NoAlignment: return "expected an alignment letter L, R, C or D";
    case FormatFault::BadIndent: return "expected an indent: digits between ( and )";
    case FormatFault::UnknownModifier: return "unknown modifier";
    case FormatFault::RepeatedModifier: return "modifier given twice";
    case FormatFault::UnclosedTooltip: return "expected a tooltip in quotes after Q";
    case FormatFault::UnclosedPicture: return "picture without its closing @";
    case FormatFault::EmptyPicture: return "empty picture";
    }
    return "unreadable";
}

std::string undoubleQuotes(std::string_view raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        out += raw[i];
        // Skips the second quote of a pair, so d''or becomes d'or and four quotes become two.
        if (raw[i] == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'')
            ++i;
    }
    return out;
}

}

ListFormatResult parseListFormat(std::string_view text)
{
    ListFormatResult result;
    auto parts = detail::readListFormat(text);
    if (parts.fault != FormatFault::None) {
        result.error = "list format \"" + toUtf8(text) + "\": " + describe(parts.fault) + " at position "
            + std::to_string(parts.position);
        // Positions count from 1. "88X" fails at position 3 and quotes the X; "88" also fails at
        // 3, past its two characters, so there is nothing to quote.
        if (parts.position <= text.size())
            result.error += " ('" + toUtf8(text.substr(parts.position - 1, 1)) + "')";
        else
            result.error += " (end of the text)";
        // The format keeps its defaults here; nothing read before the fault is handed over.
        return result;
    }
    ListFormat& f = result.format;
    f.width = parts.width;
    f.align = parts.align;
    f.indent = parts.indent;
    f.colours = parts.colours;
    f.icon = parts.icon;
    f.tree = parts.tree;
    f.tooltip = undoubleQuotes(parts.tooltipRaw);
    f.rightBorder = parts.rightBorder;
    f.resizable = parts.resizable;
    // The parts are views into the caller's text, so the picture is copied to outlive it.
    f.picture = std::string(parts.picture);
    f.textField = 1;
    // The reader numbered these in modifier order: after "88L*IT" the colours start at field 2 and
    // take four, the icon is 6 and the level 7.
    f.colourField = parts.colourField;
    f.iconField = parts.iconField;
    f.levelField = parts.levelField;
    return result;
}

}
