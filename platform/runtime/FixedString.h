#pragma once

// STRING(n): exactly n bytes of Windows-1252, blank-padded, no terminator.
//
// Assigning a longer text cuts it at n bytes; a shorter one is padded with
// blanks. Comparison ignores trailing blanks, as the system's string
// equality does. UTF-8 goes in and out only through fromUtf8() and
// toUtf8(), at the edges of the process.

#include "Cp1252.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace rt {

// Drops trailing blanks; leading blanks stay.
constexpr std::string_view CLIP(std::string_view text)
{
    auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view {} : text.substr(0, end + 1);
}

// The system's string equality: trailing blanks on either side do not count.
// Compares the common length at once and then looks only at the longer
// side's tail, which must be blank: the same answer as comparing the two
// clipped texts, without scanning either for its last non-blank first.
constexpr bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() > b.size())
        std::swap(a, b);
    return a == b.substr(0, a.size()) && b.find_first_not_of(' ', a.size()) == std::string_view::npos;
}

// A type-erased view of a FixedString<n>, as a window binds it.
struct FixedStringRef {
    char* data = nullptr;
    std::size_t size = 0;

    std::string_view view() const { return { data, size }; }
    void assign(std::string_view cp1252) const
    {
        auto n = std::min(cp1252.size(), size);
        std::copy_n(cp1252.data(), n, data);
        std::fill(data + n, data + size, ' ');
    }
};

template <std::size_t N>
class FixedString {
public:
    static constexpr std::size_t capacity = N;

    constexpr FixedString() { m_bytes.fill(' '); }
    constexpr FixedString(std::string_view cp1252) { assign(cp1252); }

    constexpr void assign(std::string_view cp1252)
    {
        // A copy and a fill, which become memcpy and memset: a record
        // composes several fields of hundreds of bytes.
        const auto n = std::min(cp1252.size(), N);
        std::copy_n(cp1252.data(), n, m_bytes.data());
        std::fill(m_bytes.data() + n, m_bytes.data() + N, ' ');
    }
    constexpr FixedString& operator=(std::string_view cp1252)
    {
        assign(cp1252);
        return *this;
    }
    template <std::size_t M>
    constexpr FixedString& operator=(const FixedString<M>& other)
    {
        assign(other.view());
        return *this;
    }

    static FixedString fromUtf8(std::string_view utf8) { return FixedString(rt::fromUtf8(utf8)); }
    // The text as UTF-8, trailing blanks dropped.
    std::string toUtf8() const { return rt::toUtf8(clipped()); }

    constexpr std::string_view view() const { return { m_bytes.data(), N }; }
    constexpr operator std::string_view() const { return view(); }
    constexpr std::string_view clipped() const { return CLIP(view()); }
    constexpr bool isBlank() const { return clipped().empty(); }

    // Byte i, counted from 0; element k of the system is at(k - 1).
    constexpr char& operator[](std::size_t i) { return m_bytes[i]; }
    constexpr char operator[](std::size_t i) const { return m_bytes[i]; }

    FixedStringRef ref() { return { m_bytes.data(), N }; }

    friend constexpr bool operator==(const FixedString& a, std::string_view b) { return sameText(a.view(), b); }
    template <std::size_t M>
    friend constexpr bool operator==(const FixedString& a, const FixedString<M>& b)
    {
        return sameText(a.view(), b.view());
    }

private:
    std::array<char, N> m_bytes;
};

}
