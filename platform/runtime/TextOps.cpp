/*
 * Works byte by byte on single-byte text and reports odd input through the result, as position 0
 * or the plain decimal number.
 */
#include "TextOps.h"

#include <cctype>

namespace rt {

std::string UPPER(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(upperCp1252(static_cast<unsigned char>(c)));
    return out;
}

long INSTRING(std::string_view part, std::string_view text, long step, long start)
{
    const long length = static_cast<long>(text.size());
    if (part.empty())
        return start >= 1 && start <= length + 1 ? start : 0;
    // Last position where the part still fits: 2 characters in 4 give 3; below 1 when the part is
    // longer, so nothing matches.
    const long last = length - static_cast<long>(part.size()) + 1;
    auto matches = [&](long p) { return p >= 1 && p <= last && text.compare(p - 1, part.size(), part) == 0; };
    if (step == 0)
        return matches(start) ? start : 0;
    // A negative step walks towards the front; a start beyond `last` is stepped over until the
    // part fits.
    for (long p = start; step > 0 ? p <= last : p >= 1; p += step) {
        if (matches(p))
            return p;
    }
    return 0;
}

std::string FORMAT(long value, std::string_view picture)
{
    std::string plain = std::to_string(value);
    auto pic = picture;
    if (!pic.empty() && pic.front() == '@')
        pic.remove_prefix(1);
    if (pic.size() < 2 || (pic.front() != 'N' && pic.front() != 'n'))
        return plain;
    pic.remove_prefix(1);
    bool zeros = pic.front() == '0';
    std::size_t width = 0;
    for (char c : pic) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return plain;
        width = width * 10 + static_cast<std::size_t>(c - '0');
        // Checked at each digit, so a long picture can't overflow the width.
        if (width > 64)
            return plain;
    }
    // A number wider than the picture keeps all its digits: a cut number
    // would be a different number.
    if (plain.size() >= width)
        return plain;
    std::size_t fill = width - plain.size();
    if (!zeros)
        return std::string(fill, ' ') + plain;
    // The sign goes before the zeros and counts towards the width: -5 through "N03" gives "-05".
    if (value < 0)
        return '-' + std::string(fill, '0') + plain.substr(1);
    return std::string(fill, '0') + plain;
}

}
