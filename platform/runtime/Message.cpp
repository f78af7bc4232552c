#include "Message.h"

#include "Display.h"
#include "Thread.h"
#include "Trace.h"
#include "Window.h"

#include <algorithm>
#include <string>

namespace rt {

int MESSAGE(std::string_view text, std::string_view caption, int icon, int buttons, int defaultButton, int style)
{
    // The question speaks the language of the window it is asked from; the
    // journal keeps the system's own text.
    const Window* window = currentWindow();
    const Translation* translation = window ? window->translation() : nullptr;
    auto shown = [translation](std::string_view t) { return shownThrough(translation, t); };
    MessageRequest request;
    request.text = shown(text);
    std::ranges::replace(request.text, '|', '\n');
    request.caption = shown(caption);
    request.icon = icon;
    request.buttons = buttons == 0 ? BUTTON::Ok : buttons;
    request.defaultButton = defaultButton;
    request.style = style;
    request.thread = THREAD();

    int answer = currentDisplay().ask(request);

    // The journal keeps the bars, so that one question stays one line.
    trace::write("MESSAGE",
        trace::quote(text) + " caption=" + trace::quote(caption) + " icon=" + std::to_string(icon)
            + " buttons=" + std::to_string(request.buttons) + " -> " + std::to_string(answer));
    return answer;
}

}
