#pragma once

// A small window declared as data for the window tests: one of every kind
// of control, bound to a queue, a BYTE, a STRING(5) and the queue again.

#include "runtime/FixedString.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Queue.h"
#include "runtime/Window.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <tuple>

namespace testwin {

inline constexpr const char* kResource = "TesT$test001";
inline constexpr const char* kStructure = "W1$WINDOW";

namespace Ctl {
inline constexpr int Button = 1;
inline constexpr int Tree = 2;
inline constexpr int Sheet = 3;
inline constexpr int Tab = 4;
inline constexpr int Check = 5;
inline constexpr int Entry = 6;
inline constexpr int Drop = 7;
}

struct Row {
    rt::FixedString<20> TEXTO;
    int32_t FG = 0;
    int32_t BG = 0;
    int32_t SFG = 0;
    int32_t SBG = 0;
    int32_t ICONO = 0;
    int32_t LEVEL = 0;
    rt::FixedString<10> CODE;
    static constexpr auto fields = std::make_tuple(
        &Row::TEXTO, &Row::FG, &Row::BG, &Row::SFG, &Row::SBG, &Row::ICONO, &Row::LEVEL, &Row::CODE);
};

// The variables of one opened test window.
struct Bound {
    rt::Queue<Row> rows;
    uint8_t exact = 0;
    rt::FixedString<5> find;

    void addRow(const char* text, int32_t level, int32_t fg = -1);
    std::vector<rt::Binding> bindings();
};

void registerTestResource();
std::unique_ptr<rt::Window> openTestWindow(Bound& bound);

// Waits until the calling thread's queue holds at least `count` events.
bool waitPending(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20));

inline constexpr auto kLongWait = std::chrono::seconds(20);

}
