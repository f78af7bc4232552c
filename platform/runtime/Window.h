#pragma once

// Runtime windows and their event loop.
//
// A window is opened from a declaration with the variables of its bound
// controls, in control order: a queue for a list, a BYTE for a check box, a
// STRING for an entry. It is a model owned by the opening thread: controls,
// properties, positions, list choices and bindings; the thread reads and
// writes it directly, without a lock. The topmost window of a thread is its
// current window, on which EVENT(), CHOICE() and the rest act.
//
// The loop: nextEvent() waits on the thread's queue for the next event of
// this window, stores its payload (the new choice, text, check, size, the
// branch opened or closed, and first what was typed into any of the
// window's entries) into the model and the bound variables, and makes it
// the current event (an immediate entry's change is a new-selection event
// whose text is stored as an accepted entry's is). It
// returns false once the window has been closed. Events for no window in
// particular (notifications, ended threads, events posted from another
// thread) are the current window's; an event a window posts for itself is
// its own. An event for another open window of the thread waits until
// that window asks for its next event; one for a closed window is dropped.
// What the user did on a control that is hidden or disabled by the time
// its event comes up is dropped (the program's own posts are not).
// The close-window event is left to the window manager, which calls
// close(). Every change of a shown window's model, the user's included,
// sends the display a fresh snapshot. Calls from a thread other than the
// owner change nothing and are traced as a misuse.
//
// A window with a translation (Translation.h) sends its snapshots through
// it. Text typed into one of its entries is stored as the system's text
// when it is the shown form of the entry's value (the value sent back
// unchanged); anything else is stored as typed. The window's code compares
// what the user typed with what the window shows through translation().

#include "Display.h"
#include "Event.h"
#include "Export.h"
#include "FixedString.h"
#include "Properties.h"
#include "Queue.h"
#include "Translation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rt {

using Binding = std::variant<QueueBase*, uint8_t*, FixedStringRef>;

// ERRORCODE() after an open that failed.
namespace WindowErrors {
inline constexpr int NotFound = 2;        // no such resource or structure registered
inline constexpr int BadDeclaration = 47; // a format, a control number or a binding that does not fit
}

class RT_API Window {
public:
    // Prepares a window; it is shown by show(), and is the thread's current
    // window from now on. nullptr (with ERRORCODE set and a trace line
    // naming the fault) when no such declaration is registered, a list
    // format cannot be read, or a binding is missing or of the wrong kind.
    static std::unique_ptr<Window> open(
        std::string_view resource, std::string_view structure, std::vector<Binding> bindings);
    ~Window();

    uint64_t id() const;
    long thread() const;
    const WindowDecl& decl() const;
    // The resource it was opened from, as the open named it.
    const std::string& resource() const;

    // The translation its display shows it through; nullptr (the default)
    // shows the system's own texts.
    void setTranslation(std::shared_ptr<const Translation> translation);
    const Translation* translation() const;

    void show();  // opens it on the display, on top of the thread's other windows
    void close(); // takes it off the display; nextEvent() then returns false
    bool isOpen() const;

    bool nextEvent();
    const Event& event() const;

    // Model.
    long prop(int control, int prop) const;
    std::string propText(int control, int prop) const;
    void setProp(int control, int prop, long value);
    void setProp(int control, int prop, std::string_view text);
    long choice(int control) const;
    void select(int control, long row);
    Rect position(int control) const; // 0: the window's client area
    void setPosition(int control, Rect at);
    void alert(int keycode);
    bool isAlerted(int keycode) const;
    // Puts a key into the window's keyboard input: an alerted key comes
    // back as an AlertKey event; every key is remembered in order.
    void pressKey(int keycode);
    const std::vector<int>& pressedKeys() const;
    void display(); // sends the display a fresh snapshot

    // What the display is sent: the texts as the user reads them.
    WindowSnapshot snapshot() const;
    // The same with the system's own texts, whatever the translation.
    WindowSnapshot ownSnapshot() const;

    struct Impl; // the model, private to Window.cpp

private:
    Window();
    WindowSnapshot snapshotThrough(const Translation* translation) const;
    std::unique_ptr<Impl> m_impl;
};

// The calling thread's current window, or nullptr.
RT_API Window* currentWindow();

// The runtime's operations on the current window. On a thread without a
// window they trace the misuse and do nothing (reads give 0). EVENT() and
// PROP() are in Event.h and Properties.h, beside the numbers they share
// their names with.
RT_API int ACCEPTED();
RT_API int FIELD();
RT_API int KEYCODE();
RT_API long CHOICE(int control);
RT_API void SELECT(int control, long row);
RT_API void DISPLAY();
RT_API Rect GETPOSITION(int control);
RT_API void SETPOSITION(int control, int x, int y, int width, int height); // kDefault keeps a value
RT_API void PRESSKEY(int keycode);
RT_API void ALERT(int keycode);
RT_API void SETPROP(int control, int prop, long value);
RT_API void SETPROP(int control, int prop, std::string_view text);

}
