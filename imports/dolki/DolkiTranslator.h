#pragma once

// DOLKI's windows speak the language chosen for the process: each one's
// window manager is given the module's translator (TranslatorClass), which
// translates the window as it is shown.

#include <string>
#include <string_view>

class TranslatorClass;

namespace dolki {

// The module's translator, from the first window DOLKI opens to the
// library's unload.
TranslatorClass& moduleTranslator();
// `text` (Windows-1252) as the window of `context` (Catalogue::windowContext)
// shows it in the session's language.
std::string translatedIn(std::string_view context, std::string_view text);

}
