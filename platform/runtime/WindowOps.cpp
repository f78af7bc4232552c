// The runtime's operations on the calling thread's current window.

#include "Trace.h"
#include "Window.h"

#include <string>

namespace rt {

namespace {

// The current window, or nullptr after tracing that `call` had none.
Window* current(const char* call)
{
    Window* w = currentWindow();
    // Every function here comes through this check under its own name, so the trace tells which
    // call lacked a window. Null goes back to the caller, which then does nothing or returns its
    // zero value.
    if (!w)
        trace::write("MISUSE", std::string(call) + ": no window on this thread");
    return w;
}

}

EVENT::EVENT()
    : m_event(0)
{
    // The code is copied now, so this object keeps it even if the window later moves on to another
    // event; it stays 0 without a window.
    if (Window* w = current("EVENT"))
        m_event = w->event().event;
}

int ACCEPTED()
{
    Window* w = current("ACCEPTED");
    // The control number counts only while the current event is Accepted. Any other event gives 0,
    // just as having no window does.
    return w && w->event().event == EVENT::Accepted ? w->event().control : 0;
}

int FIELD()
{
    Window* w = current("FIELD");
    // Unlike ACCEPTED, this gives the control of whatever event is current.
    return w ? w->event().control : 0;
}

int KEYCODE()
{
    Window* w = current("KEYCODE");
    return w ? w->event().keycode : 0;
}

long CHOICE(int control)
{
    Window* w = current("CHOICE");
    return w ? w->choice(control) : 0;
}

void SELECT(int control, long row)
{
    if (Window* w = current("SELECT"))
        w->select(control, row);
}

void DISPLAY()
{
    if (Window* w = current("DISPLAY"))
        w->display();
}

Rect GETPOSITION(int control)
{
    Window* w = current("GETPOSITION");
    // Without a window the caller gets a default Rect, which only the trace tells from a real
    // position.
    return w ? w->position(control) : Rect {};
}

void SETPOSITION(int control, int x, int y, int width, int height)
{
    if (Window* w = current("SETPOSITION"))
        w->setPosition(control, Rect { x, y, width, height });
}

void PRESSKEY(int keycode)
{
    if (Window* w = current("PRESSKEY"))
        w->pressKey(keycode);
}

void ALERT(int keycode)
{
    if (Window* w = current("ALERT"))
        w->alert(keycode);
}

PROP::PROP(int control, int property)
    : m_value(0)
{
    // The value is read once, here; a later SETPROP does not change an existing PROP.
    if (Window* w = current("PROP"))
        m_value = w->prop(control, property);
}

void SETPROP(int control, int prop, long value)
{
    if (Window* w = current("SETPROP"))
        w->setProp(control, prop, value);
}

void SETPROP(int control, int prop, std::string_view text)
{
    if (Window* w = current("SETPROP"))
        w->setProp(control, prop, text);
}

}
