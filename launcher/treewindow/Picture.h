#pragma once

// Pictures drawn in the source as rows of characters, one character a
// pixel: '.' is transparent, every other mark is looked up in the
// picture's palette. A row of the wrong width or an unknown mark stops the
// build.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qurvo {

struct Ink {
    char mark;
    uint32_t argb;
};

template <std::size_t W, std::size_t H, std::size_t N>
consteval std::array<uint32_t, W * H> paint(
    const std::array<std::string_view, H>& rows, const std::array<Ink, N>& palette)
{
    std::array<uint32_t, W * H> out {};
    for (std::size_t y = 0; y < H; ++y) {
        if (rows[y].size() != W)
            throw "picture row of the wrong width";
        for (std::size_t x = 0; x < W; ++x) {
            char c = rows[y][x];
            uint32_t pixel = 0;
            bool known = c == '.';
            for (const Ink& ink : palette) {
                if (ink.mark == c) {
                    pixel = ink.argb;
                    known = true;
                }
            }
            if (!known)
                throw "picture uses a mark that its palette lacks";
            out[y * W + x] = pixel;
        }
    }
    return out;
}

}
