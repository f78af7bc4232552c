#pragma once

// What every menu test stands on: a temporary database with three users of
// our own, the headless display, the trace captured in memory, and one
// tree-window state of the kind TreeApp holds.

#include "menu/BuildTree.h"
#include "menu/MenuState.h"
#include "menu/Qprc.h"
#include "menu/TreeNavigation.h"

#include "raxo/Raxo.h"
#include "runtime/FixedString.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace menutest {

// Users that DOLKI knows in the test database: one refused every procedure,
// one allowed exactly "BENI:BRWDCM" and "WIFTA:BRWPRO", one allowed all.
inline constexpr std::string_view kNobody = "nadie";
inline constexpr std::string_view kTwo = "dos";
inline constexpr std::string_view kEvery = "todos";
inline constexpr std::string_view kApp = "SISDOC";

rt::HeadlessDisplay& display();

// The state of one tree window.
struct TreeState {
    qurvo::QPRCQueue QPRC;
    rt::FixedString<1> secProc;
    rt::FixedString<255> find;
    uint8_t exact = 0;
    int32_t row = 0;
    qurvo::MenuState menu { QPRC, secProc, find, exact, row };
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the tree as the window set-up does: FREE, then BuildTree.
    void build(std::string_view user, std::string_view secProc);
    // Opens the test window (tree list ?List1 = 2, search entry ?loc:find = 6)
    // on this thread, bound to the state; it becomes the current window.
    void openWindow();

    // "-1 -2 3 ..." : the signed level of every row in queue order.
    std::string levels() const;
    // The texts of every row, as UTF-8.
    std::vector<std::string> texts() const;
    // Trace lines captured since SetUp that contain `needle`.
    std::vector<std::string> traceLines(std::string_view needle) const;

    TreeState s;
    std::unique_ptr<rt::Window> window;
};

}
