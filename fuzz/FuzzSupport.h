#pragma once

// What every fuzz target shares: a property check that stops the run with
// the failing input's story, and a reader that cuts one input into the
// pieces a target needs.
//
// A target defines LLVMFuzzerTestOneInput (and, when it needs set-up,
// LLVMFuzzerInitialize). Under libFuzzer a failed check is a crash whose
// input is kept; in the suite, ReplayMain runs every input of the target's
// corpus through the same function, so a failed check fails the test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void failed(const char* file, int line, const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();
}

// A text shown with every byte visible, for the failure message.
inline std::string shown(std::string_view bytes)
{
    std::string out = "\"";
    for (char c : bytes) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out + "\"";
}

// Cuts an input into pieces: a byte, a number below a bound, a text of at
// most a given length (its length taken from the input), and the rest.
class Input {
public:
    Input(const uint8_t* data, std::size_t size)
        : m_data(reinterpret_cast<const char*>(data), size)
    {
    }

    bool empty() const { return m_data.empty(); }
    uint8_t byte()
    {
        if (m_data.empty())
            return 0;
        auto b = static_cast<uint8_t>(m_data.front());
        m_data.remove_prefix(1);
        return b;
    }
    // 0 .. bound-1
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : byte() % bound; }
    std::string text(std::size_t maxLength)
    {
        // The length's byte is taken first: the arguments of one call are
        // evaluated in no set order.
        const std::size_t wanted = below(maxLength + 1);
        std::size_t n = std::min<std::size_t>(wanted, m_data.size());
        std::string out(m_data.substr(0, n));
        m_data.remove_prefix(n);
        return out;
    }
    std::string rest()
    {
        std::string out(m_data);
        m_data = {};
        return out;
    }

private:
    std::string_view m_data;
};

}

#define FUZZ_CHECK(condition, detail)                                 \
    do {                                                              \
        if (!(condition))                                             \
            ::fuzz::failed(__FILE__, __LINE__, #condition, (detail)); \
    } while (false)
