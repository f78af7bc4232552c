#pragma once

// What a window says in the user's language.
//
// A window may be given a translation before it is shown. The display then
// gets the window's texts through it: the title, the controls' texts,
// tooltips and status texts, a list column's tooltip, the rows of its lists
// and an entry's value; so does a MESSAGE asked while the window is its
// thread's current window, for its text and caption. The window's code never
// sees a translated text: its model, its bound variables and the trace keep
// the system's own. What the user types into an entry is the system's text
// again when it is what the window shows for that entry's value (see
// Window.h).
//
// A translation is called on the window's thread only, and does not change
// once given; an object that more windows share must allow that.

#include "Export.h"

#include <string>
#include <string_view>

namespace rt {

class RT_API Translation {
public:
    virtual ~Translation();
    // `text` (Windows-1252) as the user reads it: its translation, or the
    // text itself when there is none. An empty text stays empty.
    virtual std::string shown(std::string_view text) const = 0;
};

// `text` as a window with `translation` shows it; a window without one
// (null) shows its own text.
inline std::string shownThrough(const Translation* translation, std::string_view text)
{
    return translation && !text.empty() ? translation->shown(text) : std::string(text);
}

}
