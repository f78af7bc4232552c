// The list-format reader on any text.
//
// - The two readers agree: the compile-time check (listFormatReadable) and
//   the run-time reader (parseListFormat) accept exactly the same texts.
// - A refused text names a position inside the text or just after it
//   (from 1), and the error quotes that position.
// - A read format, written out again in its plain form (modifiers in the
//   order of their fields), reads back as the same format.

#include "FuzzSupport.h"

#include "runtime/ListFormat.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

std::string quotedTooltip(const std::string& text)
{
    std::string out = "Q'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// The format as text again: the field-taking modifiers in the order of the
// fields they took, so that every field keeps its number. An empty tooltip
// ("Q''") is written when the text had one.
std::string written(const rt::ListFormat& f, bool tooltip)
{
    std::string out = std::to_string(f.width) + f.align;
    if (f.indent != 0)
        out += "(" + std::to_string(f.indent) + ")";
    struct Taker {
        int field;
        char modifier;
    };
    Taker takers[] = { { f.colourField, '*' }, { f.iconField, 'I' }, { f.levelField, 'T' } };
    std::sort(std::begin(takers), std::end(takers), [](const Taker& a, const Taker& b) { return a.field < b.field; });
    for (const auto& t : takers) {
        if (t.field != 0)
            out += t.modifier;
    }
    if (tooltip)
        out += quotedTooltip(f.tooltip);
    if (f.rightBorder)
        out += '|';
    if (f.resizable)
        out += 'M';
    if (!f.picture.empty())
        out += "@" + f.picture + "@";
    return out;
}

bool same(const rt::ListFormat& a, const rt::ListFormat& b)
{
    return a.width == b.width && a.align == b.align && a.indent == b.indent && a.colours == b.colours
        && a.icon == b.icon && a.tree == b.tree && a.tooltip == b.tooltip && a.rightBorder == b.rightBorder
        && a.resizable == b.resizable && a.picture == b.picture && a.textField == b.textField
        && a.colourField == b.colourField && a.iconField == b.iconField && a.levelField == b.levelField;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = rt::parseListFormat(text);
    FUZZ_CHECK(parsed.ok() == rt::listFormatReadable(text), fuzz::shown(text));

    const auto parts = rt::detail::readListFormat(text);
    if (!parsed.ok()) {
        FUZZ_CHECK(parts.position >= 1 && parts.position <= text.size() + 1,
            fuzz::shown(text) + " position " + std::to_string(parts.position));
        FUZZ_CHECK(parsed.error.find(" at position " + std::to_string(parts.position) + " ") != std::string::npos,
            parsed.error);
        return 0;
    }

    const rt::ListFormat& f = parsed.format;
    // Field 1 is the column's own; the others follow without gaps.
    const int taken = (f.colours ? 4 : 0) + (f.icon ? 1 : 0) + (f.tree ? 1 : 0);
    const int highest = std::max({ f.colourField + (f.colours ? 3 : 0), f.iconField, f.levelField, 1 });
    FUZZ_CHECK(f.textField == 1 && highest == 1 + taken, fuzz::shown(text));
    FUZZ_CHECK(f.colours == (f.colourField != 0) && f.icon == (f.iconField != 0) && f.tree == (f.levelField != 0),
        fuzz::shown(text));

    const std::string again = written(f, parts.hasTooltip);
    const auto reread = rt::parseListFormat(again);
    FUZZ_CHECK(reread.ok(), fuzz::shown(text) + " written as " + fuzz::shown(again) + ": " + reread.error);
    FUZZ_CHECK(same(reread.format, f), fuzz::shown(text) + " written as " + fuzz::shown(again));
    return 0;
}
