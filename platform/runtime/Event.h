#pragma once

// Events and the numbers that name them.
//
// An event is queued for one thread and, when it is meant for a window, for
// one window of that thread. Events that come from the display carry what
// the user did (the new choice, the entered text, the new size, the key);
// the owning thread stores that payload into the window model and the bound
// variables before the window manager sees the event.

#include <cstdint>
#include <optional>
#include <string>

namespace rt {

namespace EVENT {
inline constexpr int Accepted = 0x01;
inline constexpr int NewSelection = 0x02;
inline constexpr int AlertKey = 0x0F;
inline constexpr int CloseWindow = 0x201;
inline constexpr int Notify = 0x20E;
inline constexpr int Sized = 0x231;
inline constexpr int ThreadEnded = 0x3F0;
// Events from 0x400 up are the program's own (the show-tree event is 99999).
inline constexpr int User = 0x400;
}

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
    int control = 0;       // 0: the window itself
    uint64_t window = 0;   // 0: the thread's current window
    int keycode = 0;

    // NOTIFY: code, sending thread, parameter. ThreadEnded: param is the thread.
    int notifyCode = 0;
    long notifyThread = 0;
    long param = 0;

    // What the user did, for events that come from the display.
    std::optional<long> choice;       // new current row of a list (from 1, 0 none)
    std::optional<std::string> text;  // an entry's text, Windows-1252
    std::optional<long> checked;      // a check box: 1 or 0
    std::optional<Rect> size;         // the window's new client area
};

}
