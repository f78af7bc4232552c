// The trace's quoting of any Windows-1252 text.
//
// - A quoted text is one line: it opens and closes with '"' and holds no
//   control character (no line break, tab, NUL, DEL) and no bare '"'.
// - Undoing the escapes gives the text's UTF-8, trailing blanks clipped,
//   and so the text itself again.
// - A field's full length follows in brackets exactly when it had trailing
//   blanks.
// - The journal line carrying it is that one line.

#include "FuzzSupport.h"

#include "runtime/Cp1252.h"
#include "runtime/FixedString.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <optional>
#include <string>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The escapes the trace writes, undone; nullopt for anything else.
std::optional<std::string> unescaped(std::string_view inner)
{
    std::string out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '"')
            return std::nullopt; // a bare quote would end the string early
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= inner.size())
            return std::nullopt;
        switch (inner[i]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            if (i + 2 >= inner.size())
                return std::nullopt;
            const int hi = hexValue(inner[i + 1]);
            const int lo = hexValue(inner[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rt::trace::startCapture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string quoted = rt::trace::quote(text);

    FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"', fuzz::shown(quoted));
    for (char c : quoted) {
        const auto u = static_cast<unsigned char>(c);
        FUZZ_CHECK(u >= 0x20 && u != 0x7F, fuzz::shown(text) + " quoted as " + fuzz::shown(quoted));
    }
    const auto back = unescaped(std::string_view(quoted).substr(1, quoted.size() - 2));
    FUZZ_CHECK(back.has_value(), fuzz::shown(text) + " quoted as " + fuzz::shown(quoted));
    FUZZ_CHECK(*back == rt::toUtf8(rt::CLIP(text)), fuzz::shown(text) + " quoted as " + fuzz::shown(quoted));
    FUZZ_CHECK(rt::fromUtf8(*back) == rt::CLIP(text), fuzz::shown(text));

    const std::string field = rt::trace::quoteField(text);
    const bool padded = rt::CLIP(text).size() != text.size();
    const std::string length = "[" + std::to_string(text.size()) + "]";
    FUZZ_CHECK(field == (padded ? quoted + length : quoted), fuzz::shown(text) + " as a field " + fuzz::shown(field));

    rt::trace::clearCaptured();
    rt::trace::write("FUZZ", "text=" + field);
    const auto lines = rt::trace::captured();
    FUZZ_CHECK(lines.size() == 1, fuzz::shown(text));
    FUZZ_CHECK(lines[0] == std::to_string(rt::THREAD()) + " FUZZ text=" + field, fuzz::shown(lines[0]));
    return 0;
}
