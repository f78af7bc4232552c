// Windows-1252 and UTF-8, and FixedString assignment, on any bytes.
//
// - Every Windows-1252 text becomes valid UTF-8 with one character per
//   byte, and comes back byte for byte.
// - Valid UTF-8 comes in as one byte per character: its own byte when
//   Windows-1252 has one, '?' otherwise; malformed UTF-8 never yields more
//   bytes than it had and never drops or invents a plain ASCII character,
//   and what comes in always goes out as valid UTF-8.
// - FixedString<n> (and the view a window binds) holds exactly n bytes: the
//   first n of the text, blanks after it; its comparisons are those of the
//   clipped texts.

#include "FuzzSupport.h"

#include "runtime/Cp1252.h"
#include "runtime/FixedString.h"

#include <string>
#include <vector>

namespace {

// A strict reading of UTF-8: the code points, or nothing when malformed.
bool decodeUtf8(std::string_view s, std::vector<char32_t>& out)
{
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (b0 < 0x80) {
            len = 1;
            cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        const char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += len;
    }
    return true;
}

// The ASCII characters of a text but '?', in order.
std::string plainAscii(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x80 && c != '?')
            out += c;
    }
    return out;
}

template <std::size_t N>
void checkFixed(const std::string& text, const std::string& other)
{
    rt::FixedString<N> fixed;
    fixed = text;
    const std::string_view held = fixed.view();
    const std::size_t kept = std::min(text.size(), N);
    FUZZ_CHECK(held.size() == N, fuzz::shown(text));
    FUZZ_CHECK(held.substr(0, kept) == std::string_view(text).substr(0, kept), fuzz::shown(text));
    FUZZ_CHECK(held.find_first_not_of(' ', kept) == std::string_view::npos, fuzz::shown(text));
    FUZZ_CHECK(fixed.clipped() == rt::CLIP(std::string_view(text).substr(0, kept)), fuzz::shown(text));

    // The view a window binds assigns the same way.
    std::string bound(N, 'x');
    rt::FixedStringRef { bound.data(), N }.assign(text);
    FUZZ_CHECK(bound == held, fuzz::shown(text));

    // Equality is that of the clipped texts, from either side and between sizes.
    const bool equal = rt::CLIP(held) == rt::CLIP(other);
    FUZZ_CHECK((fixed == std::string_view(other)) == equal, fuzz::shown(text) + " vs " + fuzz::shown(other));
    FUZZ_CHECK(rt::sameText(other, held) == equal, fuzz::shown(text) + " vs " + fuzz::shown(other));
    rt::FixedString<N + 3> wider(other);
    const bool widerEqual = rt::CLIP(held) == wider.clipped();
    FUZZ_CHECK((fixed == wider) == widerEqual, fuzz::shown(text) + " vs " + fuzz::shown(other));

    // From UTF-8 as the edges take it in.
    FUZZ_CHECK(
        rt::FixedString<N>::fromUtf8(text).view() == rt::FixedString<N>(rt::fromUtf8(text)).view(), fuzz::shown(text));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::string other = input.text(40);
    const std::string bytes = input.rest();

    // Windows-1252 out and back.
    const std::string utf8 = rt::toUtf8(bytes);
    std::vector<char32_t> points;
    FUZZ_CHECK(decodeUtf8(utf8, points), fuzz::shown(bytes) + " gave " + fuzz::shown(utf8));
    FUZZ_CHECK(points.size() == bytes.size(), fuzz::shown(bytes));
    for (std::size_t i = 0; i < points.size(); ++i)
        FUZZ_CHECK(points[i] == rt::cp1252ToUnicode(static_cast<unsigned char>(bytes[i])), fuzz::shown(bytes));
    FUZZ_CHECK(rt::fromUtf8(utf8) == bytes, fuzz::shown(bytes));

    // The same bytes taken as UTF-8.
    const std::string in = rt::fromUtf8(bytes);
    if (decodeUtf8(bytes, points)) {
        FUZZ_CHECK(in.size() == points.size(), fuzz::shown(bytes) + " gave " + fuzz::shown(in));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int byte = rt::unicodeToCp1252(points[i]);
            FUZZ_CHECK(
                in[i] == (byte < 0 ? '?' : static_cast<char>(byte)), fuzz::shown(bytes) + " gave " + fuzz::shown(in));
        }
    } else {
        FUZZ_CHECK(in.size() <= bytes.size(), fuzz::shown(bytes) + " gave " + fuzz::shown(in));
        FUZZ_CHECK(plainAscii(in) == plainAscii(bytes), fuzz::shown(bytes) + " gave " + fuzz::shown(in));
    }
    FUZZ_CHECK(decodeUtf8(rt::toUtf8(in), points), fuzz::shown(bytes));

    checkFixed<1>(bytes, other);
    checkFixed<12>(bytes, other);
    checkFixed<255>(bytes, other);
    return 0;
}
