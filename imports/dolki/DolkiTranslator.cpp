#include "DolkiTranslator.h"

#include "classlib/TranslatorClass.h"
#include "runtime/Window.h"

namespace {

// Lives from the library's load to its unload, like the windows' registrations.
struct ModuleTranslator {
    ModuleTranslator() { translator.Init(); }
    ~ModuleTranslator() { translator.Kill(); }
    TranslatorClass translator;
};

ModuleTranslator& moduleTranslator()
{
    static ModuleTranslator module;
    return module;
}

// Made at load, not at the first window.
[[maybe_unused]] const ModuleTranslator& kLoaded = moduleTranslator();

}

void dolki::showTranslated(rt::Window& window)
{
    moduleTranslator().translator.TranslateWindow(window);
    window.show();
}
