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

std::string dolki::translatedIn(std::string_view context, std::string_view text)
{
    return moduleTranslator().translator.Translate(context, text);
}

void dolki::showTranslated(rt::Window& window)
{
    moduleTranslator().translator.TranslateWindow(window);
    window.show();
}
