#pragma once

// The display interface: what draws runtime windows and asks questions.
//
// A window model belongs to its thread. Whenever it is opened, changed
// (DISPLAY, a property, a selection) or closed, the runtime sends the
// display an immutable snapshot, from the window's thread; a display must
// accept calls from any thread and never reads a queue or variable of the
// window's thread itself. What the user does comes back through
// deliverInput(), which posts the event, with its payload, to the window's
// thread. ask() blocks the calling thread until the user has answered.
//
// The program installs one display at start: the host the Qt display, a
// test the headless one. With none installed the headless display is used.

#include "Event.h"
#include "Export.h"
#include "ListFormat.h"
#include "Message.h"
#include "WindowDecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// One row of a list as its format reads it; text in Windows-1252.
struct ListRowView {
    std::string text;
    long foreground = kNoColour;
    long background = kNoColour;
    long selectedForeground = kNoColour;
    long selectedBackground = kNoColour;
    long icon = 0;
    long level = 0;                 // signed tree level; 0 when the format has no tree
    std::vector<std::string> cells; // a list with declared columns: one text per column
};

// A declared column of a list, as shown.
struct ListColumnView {
    std::string heading; // Windows-1252
    int width = 0;       // dialog units
    std::string image;   // a column of pictures: the images' resource names, else empty
    std::string noImage;
};

struct ControlSnapshot {
    int number = 0;
    std::string name;
    ControlKind kind = ControlKind::Prompt;
    int parent = 0;
    Rect at;          // dialog units; kDefault where the declaration leaves it open
    std::string text; // Windows-1252
    FontDecl font;    // resolved: the window's font where the control declares none
    long background = kNoColour;
    long foreground = kNoColour;
    std::string tooltip;
    std::string statusText;
    std::string accessibleName; // declared for screen readers, empty when none
    std::string cursor;         // image resource name, empty for the standard pointer
    std::string icon;           // image resource name
    ListFormat format;          // lists only
    int dropRows = 0;
    int maxLength = 0; // entries: the bound string's length
    bool hidden = false;
    bool disabled = false;
    std::vector<ListRowView> rows;       // lists: every row of the bound queue, in queue order
    std::vector<ListColumnView> columns; // lists: the declared columns, empty for the format's one
    long choice = 0;                     // lists: current row (from 1), 0 none
    std::string value;                   // entries: the bound text, Windows-1252, clipped
    bool checked = false;                // check boxes
    bool isDefault = false;              // the window's default button
    bool immediate = false;              // entries: every change is sent as a new selection
};

struct WindowSnapshot {
    uint64_t window = 0;
    long thread = 0;
    std::string structure;
    std::string title;          // Windows-1252
    std::string accessibleName; // declared for screen readers while untitled
    Rect at;                    // client area, dialog units
    FontDecl font;
    long background = kNoColour;
    bool hidden = false;
    bool dialog = false; // kept above its owner, closed by Esc
    uint64_t owner = 0;  // the thread's window it was opened over, 0 none
    int firstFocus = 0;  // the control focused when the window opens, 0 the display's choice
    int minWidth = 0;    // the least client area the user may make it, dialog units; 0 none
    int minHeight = 0;
    std::vector<int> alertKeys;
    std::vector<ControlSnapshot> controls; // in control-number order
};

class RT_API Display {
public:
    virtual ~Display();
    // A window was opened, or changed since the last snapshot.
    virtual void show(const WindowSnapshot& snapshot) = 0;
    virtual void close(uint64_t window) = 0;
    // A question; returns the button pressed.
    virtual int ask(const MessageRequest& request) = 0;
};

// Installs `display` for the whole process (nullptr: the headless default).
RT_API void setDisplay(Display* display);
RT_API Display& currentDisplay();

// From the display: the user did something in `window`. The event goes to
// the window's thread with what the user did (choice, text, checked, size,
// a branch opened or closed);
// false when the window no longer exists. A key press is delivered as
// EVENT::AlertKey with its code: the window keeps it only when the key is
// alerted. The journal shows `<t> INPUT <event> control=<c> window=<w> to=<thread>`.
RT_API bool deliverInput(uint64_t window, Event event);

}
