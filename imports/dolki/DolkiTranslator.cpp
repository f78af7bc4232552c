#include "DolkiTranslator.h"

#include "classlib/TranslatorClass.h"
#include "runtime/Window.h"

namespace {

// Lives from the first window DOLKI opens to the library's unload. Not made
// at load: its journal line would be written before the program has read
// where the journal goes (--trace), to QURVO_TRACE.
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

}

void dolki::showTranslated(rt::Window& window)
{
    moduleTranslator().translator.TranslateWindow(window);
    window.show();
}
