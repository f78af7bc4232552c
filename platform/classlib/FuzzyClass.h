#pragma once

// A fuzzy text matcher. It keeps its options: option 1 is "ignore letter
// case" (accented letters too) and option 2 "match words in any order";
// other option numbers up to 7 are kept but mean nothing to Match().

#include "ClassLib.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

class CL_API FuzzyClass {
public:
    FuzzyClass();
    void Init();
    void Kill();
    // An option number outside 0..7 is ignored.
    void SetOption(uint8_t option, uint8_t value);
    // 0 for an option never set or out of range.
    uint8_t option(uint8_t option) const;
    bool isInitialised() const { return m_initialised; }

    // How well `query` matches `text` (Windows-1252), 0 (not at all) to 100
    // (the same text): 100 equal, 90 text starts with the query, 70 query
    // found inside, 50 every word of the query found (option 2 only), else 0.
    int Match(std::string_view query, std::string_view text) const;

private:
    std::atomic_bool m_initialised { false };
    std::array<std::atomic_uint8_t, 8> m_options {};
};
