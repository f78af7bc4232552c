#pragma once

// A password for a test user: random, so that none is written into the code.

#include <random>
#include <string>

namespace testsupport {

inline std::string randomPassword()
{
    std::random_device device;
    std::string out;
    for (int i = 0; i < 24; ++i)
        out += static_cast<char>('a' + device() % 26);
    return out;
}

}
