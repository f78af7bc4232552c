#pragma once

// Windows-1252, the code page of every text of the system.
//
// Text lives in memory as Windows-1252 bytes and becomes UTF-8 only at the
// edges: the display, the command line, the database and the trace. The
// five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control characters of the same value, both ways, so
// that every byte survives a round trip. A character that Windows-1252
// cannot hold becomes '?', and so does a malformed UTF-8 sequence.
//
// Source literals are UTF-8; "Documentación"_cp turns one into Windows-1252
// at compile time and fails to compile if a character has no byte.

#include "Export.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

namespace detail {
// Unicode code points of the bytes 0x80 to 0x9F.
// clang-format off
inline constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on
}

constexpr char32_t cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return detail::kCp1252High[byte - 0x80];
    return byte;
}

// The byte of code point `cp`, or -1 when Windows-1252 has none.
constexpr int unicodeToCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        if (detail::kCp1252High[i] == cp)
            return 0x80 + i;
    }
    return -1;
}

// Upper case of one byte, the accented letters included (ó to Ó, š to Š,
// ÿ to Ÿ); ß and µ have no single-byte capital and stay as they are.
constexpr unsigned char upperCp1252(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

RT_API std::string toUtf8(std::string_view cp1252);
RT_API std::string fromUtf8(std::string_view utf8);

namespace detail {
template <std::size_t N>
struct Cp1252Literal {
    char bytes[N] {};
    std::size_t size = 0;

    consteval Cp1252Literal(const char (&utf8)[N])
    {
        std::size_t i = 0;
        while (i + 1 < N) {
            auto b0 = static_cast<unsigned char>(utf8[i]);
            char32_t cp = 0;
            std::size_t len = 1;
            if (b0 < 0x80) {
                cp = b0;
            } else if ((b0 & 0xE0) == 0xC0) {
                cp = b0 & 0x1F;
                len = 2;
            } else if ((b0 & 0xF0) == 0xE0) {
                cp = b0 & 0x0F;
                len = 3;
            } else {
                throw "literal holds a character that Windows-1252 cannot hold";
            }
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            int byte = unicodeToCp1252(cp);
            if (byte < 0)
                throw "literal holds a character that Windows-1252 cannot hold";
            bytes[size++] = static_cast<char>(byte);
            i += len;
        }
    }
};
}

inline namespace literals {
// "Documentación"_cp: the Windows-1252 bytes of a UTF-8 source literal.
template <detail::Cp1252Literal L>
constexpr std::string_view operator""_cp()
{
    return std::string_view(L.bytes, L.size);
}
}

}
