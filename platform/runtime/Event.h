#pragma once

// Events and the numbers that name them.
//
// An event is queued for one thread and, when it is meant for a window, for
// one window of that thread. Events that come from the display carry what
// the user did (the new choice, the entered text, the new size, the key);
// the owning thread stores that payload into the window model and the bound
// variables before the window manager sees the event. A branch of a tree
// list opened or closed by hand is written into the sign of that row's
// level, so that the queue always says what the list shows.

#include "Export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rt {

// The event numbers, and EVENT() itself: the number of the event that the
// calling thread's current window is handling (0 without a window). The
// two share one name, as the system's code writes both, so EVENT is a type
// whose members are the numbers and whose value is the current event.
struct RT_API EVENT {
    static constexpr int Accepted = 0x01;
    static constexpr int NewSelection = 0x02;
    static constexpr int AlertKey = 0x0F;
    // The user opened or closed one branch of a tree list by hand.
    static constexpr int Expanded = 0x10;
    static constexpr int Contracted = 0x11;
    static constexpr int CloseWindow = 0x201;
    static constexpr int Notify = 0x20E;
    static constexpr int Sized = 0x231;
    static constexpr int ThreadEnded = 0x3F0;
    // Events from 0x400 up are the program's own (the show-tree event is 99999).
    static constexpr int User = 0x400;

    EVENT();
    operator int() const { return m_event; }

private:
    int m_event;
};

// A rectangle in dialog units of the window font.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Event {
    int event = 0;
    int control = 0;     // 0: the window itself
    uint64_t window = 0; // 0: the thread's current window
    int keycode = 0;

    // NOTIFY: code, sending thread, parameter. ThreadEnded: param is the thread.
    int notifyCode = 0;
    long notifyThread = 0;
    long param = 0;

    // What the user did, for events that come from the display.
    bool input = false;              // set by deliverInput()
    std::optional<long> choice;      // new current row of a list (from 1, 0 none)
    std::optional<std::string> text; // an entry's text, Windows-1252
    std::optional<long> checked;     // a check box: 1 or 0
    std::optional<Rect> size;        // the window's new client area
    std::optional<long> branch;      // Expanded, Contracted: the row (from 1) whose branch it was
    int column = 0;                  // a list's column of pictures (from 1) the user clicked in, 0 none
    // What the user typed into entries of the window and has not handed
    // over yet (a key that presses a button moves no focus): stored before
    // this event, whatever its control.
    struct Typed {
        int control = 0;
        std::string text; // Windows-1252
    };
    std::vector<Typed> typed;
};

}
