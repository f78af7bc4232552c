/*
 * Converts a string one character at a time by way of its code point, which the header's lookups
 * tie to a byte. Neither direction reports failure, so a caller cannot tell a replacement from a
 * question mark that was in the text.
 */
#include "Cp1252.h"

namespace rt {

std::string toUtf8(std::string_view cp1252)
{
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (char ch : cp1252) {
        char32_t cp = cp1252ToUnicode(static_cast<unsigned char>(ch));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // Three bytes are enough, as the highest code point in the table is U+2122. Byte 0x80
            // becomes U+20AC and then E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string fromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b0 = static_cast<unsigned char>(utf8[i]);
        std::size_t len = b0 < 0x80 ? 1
            : (b0 & 0xE0) == 0xC0   ? 2
            : (b0 & 0xF0) == 0xE0   ? 3
            : (b0 & 0xF8) == 0xF0   ? 4
                                    : 0;
        if (len == 0 || i + len > utf8.size()) {
            out += '?';
            ++i;
            continue;
        }
        // The shift keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
        bool valid = true;
        for (std::size_t k = 1; k < len; ++k) {
            auto b = static_cast<unsigned char>(utf8[i + k]);
            if ((b & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms and surrogates are malformed, not characters.
        static constexpr char32_t kMin[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (!valid || cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            out += '?';
            // Skipping one byte, not len, keeps a good character that follows a broken lead; ED A0
            // 80 gives three marks.
            ++i;
            continue;
        }
        int byte = unicodeToCp1252(cp);
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += len;
    }
    return out;
}

}
