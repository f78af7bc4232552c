#pragma once

// DOLKI's windows speak the language chosen for the process: each is given
// the module's translator (TranslatorClass) as it is shown.

namespace rt {
class Window;
}

namespace dolki {

// Translates `window` and shows it.
void showTranslated(rt::Window& window);

}
