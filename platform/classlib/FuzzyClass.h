#pragma once

// A fuzzy text matcher. It keeps its options; option 1 is "ignore letter
// case" and option 2 "match words in any order".

#include "ClassLib.h"

#include <array>
#include <cstdint>
#include <string_view>

class CL_API FuzzyClass {
public:
    FuzzyClass();
    void Init();
    void Kill();
    void SetOption(uint8_t option, uint8_t value);
    uint8_t option(uint8_t option) const;
    bool isInitialised() const { return m_initialised; }

    // How well `query` matches `text`, 0 (not at all) to 100 (exactly).
    int Match(std::string_view query, std::string_view text) const;

private:
    bool m_initialised = false;
    std::array<uint8_t, 8> m_options {};
};
