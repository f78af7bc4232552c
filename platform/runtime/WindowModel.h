#pragma once

// The model of one window, shared by the runtime's window sources only.

#include "Window.h"

#include "Thread.h"
#include "Trace.h"

#include <map>
#include <string>
#include <vector>

namespace rt::detail {

// A number written as text; 0 when it is none.
long toNumber(std::string_view text);

inline bool bindsQueue(ControlKind k) { return k == ControlKind::List || k == ControlKind::DropList; }

struct ControlState {
    const ControlDecl* decl = nullptr;
    Rect at;
    std::string text;
    bool hidden = false;
    bool disabled = false;
    long choice = 0;
    ListFormat format;
    const Binding* binding = nullptr;
    std::map<int, std::string> props; // numbers without a meaning of their own
};

FixedStringRef boundText(const ControlState& c);
uint8_t* boundByte(const ControlState& c);
QueueBase* boundQueue(const ControlState& c);
// The text of the column of `format` in `row` of `q`, trailing blanks
// clipped, before the column's picture cuts it.
std::string rowText(const QueueBase& q, const ListFormat& format, std::size_t row);

}

namespace rt {

struct Window::Impl {
    uint64_t id = 0;
    long thread = 0;
    uint64_t owner = 0; // the thread's current window when this one was opened
    const WindowDecl* decl = nullptr;
    std::string resource;
    std::shared_ptr<const Translation> translation;
    std::vector<Binding> bindings;
    std::vector<detail::ControlState> controls; // index = control number - 1

    std::string title;
    Rect at;
    bool hidden = false;
    std::map<int, std::string> props;
    std::vector<int> alertKeys;
    std::vector<int> pressed;

    Event current;
    bool open = true;
    bool shown = false;

    detail::ControlState* control(int number)
    {
        if (number < 1 || number > static_cast<int>(controls.size()))
            return nullptr;
        return &controls[number - 1];
    }
    const detail::ControlState* control(int number) const { return const_cast<Impl*>(this)->control(number); }

    // The model belongs to its thread; a call from any other is refused,
    // since it would race with the owner.
    bool ownedBy(const char* call) const
    {
        if (THREAD() == thread)
            return true;
        trace::write("MISUSE",
            std::string(call) + ": window " + std::to_string(id) + " belongs to thread " + std::to_string(thread));
        return false;
    }
    // ... and, for what shows it, still open.
    bool ownedAndOpen(const char* call) const
    {
        if (!ownedBy(call))
            return false;
        if (open)
            return true;
        trace::write("MISUSE", std::string(call) + ": the window is closed");
        return false;
    }
};

}
