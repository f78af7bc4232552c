#include "Message.h"

#include "Display.h"
#include "Thread.h"
#include "Trace.h"

#include <algorithm>
#include <string>

namespace rt {

int MESSAGE(std::string_view text, std::string_view caption, int icon, int buttons, int defaultButton, int style)
{
    MessageRequest request;
    request.text = std::string(text);
    std::ranges::replace(request.text, '|', '\n');
    request.caption = std::string(caption);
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
