#pragma once

// A password for a test user: random, so that none is written into the code.
//
// No letter is next to the one before it in the alphabet, nor the same:
// Linux's dictionary check refuses a password with more than four such
// "systematic" steps (about one random 24-letter string in 200 has them),
// and a test that chooses this password as a new one must not fail by luck.

#include <random>
#include <string>

namespace testsupport {

inline std::string randomPassword()
{
    std::random_device device;
    std::string out;
    while (out.size() < 24) {
        const char letter = static_cast<char>('a' + device() % 26);
        if (out.empty() || (letter - out.back()) * (letter - out.back()) > 1)
            out += letter;
    }
    return out;
}

}
