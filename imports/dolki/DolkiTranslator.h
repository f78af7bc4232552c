#pragma once

// DOLKI's windows speak the language chosen for the process: each is given
// the module's translator (TranslatorClass) as it is shown.

#include <string>
#include <string_view>

namespace rt {
class Window;
}

namespace dolki {

// Translates `window` and shows it.
void showTranslated(rt::Window& window);
// `text` (Windows-1252) as the window of `context` (Catalogue::windowContext)
// shows it in the session's language.
std::string translatedIn(std::string_view context, std::string_view text);

}
