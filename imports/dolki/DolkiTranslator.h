#pragma once

// DOLKI's windows speak the language chosen for the process: each is given
// the module's translator (TranslatorClass) before it is shown.

namespace rt {
class Window;
}

namespace dolki {

void translateWindow(rt::Window& window);

}
