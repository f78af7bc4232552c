#pragma once

// The signed levels of the full menu tree of eighteen rows, as the tests of
// the tree window compare them with what QPRC holds and the list shows.

#include <initializer_list>
#include <vector>

namespace testsupport {

inline const std::vector<long> kCollapsedLevels = { -1, -2, 3, 3, -2, 3, 3, 3, 3, 3, -2, 3, 3, 3, 3, -2, 3, 3 };
inline const std::vector<long> kExpandedLevels = { 1, 2, 3, 3, 2, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 2, 3, 3 };

// The collapsed levels with the rows listed (from 1) open.
inline std::vector<long> collapsedBut(std::initializer_list<long> open)
{
    std::vector<long> levels = kCollapsedLevels;
    for (long row : open)
        levels[row - 1] = -levels[row - 1];
    return levels;
}

// Rows 1 to 18: what the list shows with every branch open.
inline std::vector<long> allMenuRows()
{
    std::vector<long> rows;
    for (long r = 1; r <= 18; ++r)
        rows.push_back(r);
    return rows;
}

}
