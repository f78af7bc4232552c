#include "SiblingModule.h"

#include "classlib/ErrorClass.h"
#include "classlib/TranslatorClass.h"
#include "classlib/WindowManager.h"
#include "runtime/Cp1252.h"
#include "runtime/ErrorCode.h"
#include "runtime/Event.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/Trace.h"
#include "runtime/Window.h"

#include <string>

namespace sibling {

using namespace rt::literals;

namespace {

// The library's translator: its windows open in the chosen language. Each
// sibling library has its own, made when the library is loaded and deleted
// when it is unloaded: a library unloaded and loaded again would otherwise
// leave one translator behind each time. It is no static object, which the
// process's end would destroy before the library's own unloading uses it.
TranslatorClass* g_translator = nullptr;

TranslatorClass& moduleTranslator()
{
    if (!g_translator)
        g_translator = new TranslatorClass;
    return *g_translator;
}

int closeControl(const rt::Window& window)
{
    for (const auto& control : window.decl().controls) {
        if (control.name == kCloseName)
            return control.number;
    }
    return -1;
}

// A procedure's window on the window manager: shown in the module's
// language, closed by its close button as by Esc and its close box (the
// manager's own handling).
class ProcedureWindow : public WindowManager {
public:
    explicit ProcedureWindow(rt::Window& window)
        : WindowManager(Journal::Quiet)
        , m_procedureWindow(window)
        , m_close(closeControl(window))
    {
    }

    uint8_t Init() override
    {
        if (const uint8_t level = WindowManager::Init(); level != Level::Benign)
            return level;
        AddItem(moduleTranslator());
        Open(m_procedureWindow);
        return Level::Benign;
    }

    uint8_t TakeAccepted() override
    {
        if (m_procedureWindow.event().control == m_close)
            m_procedureWindow.close();
        return WindowManager::TakeAccepted();
    }

private:
    rt::Window& m_procedureWindow;
    int m_close;
};

}

void noThreadHook() { }

void Module::init(ErrorClass* errors, INIClass* ini)
{
    rt::trace::write(
        "CALL", std::string(m_prefix) + ":INIT errors=" + rt::trace::ref(errors) + " ini=" + rt::trace::ref(ini));
    m_errors.store(errors);
}

void Module::kill()
{
    rt::trace::write("CALL", std::string(m_prefix) + ":KILL");
    m_errors.store(nullptr);
}

void Module::attached() const
{
    rt::registerResource(m_resource);
    moduleTranslator().Init();
}

void Module::detached() const
{
    moduleTranslator().Kill();
    delete g_translator;
    g_translator = nullptr;
    rt::unregisterResource(m_resource);
}

void Module::run(std::string_view exportName, std::string_view structure, std::optional<std::string_view> param) const
{
    std::string call(exportName);
    if (param)
        call += " param=" + rt::trace::quote(*param);
    rt::trace::write("CALL", call);

    auto window = rt::Window::open(m_resource.name, structure, {});
    if (!window) {
        std::string text("No se puede abrir la ventana de "_cp);
        text += exportName;
        text += " (error ";
        text += std::to_string(rt::ERRORCODE());
        text += ").";
        if (ErrorClass* errors = m_errors.load())
            errors->Throw(rt::ERRORCODE(), text);
        else
            rt::MESSAGE(text, m_prefix, rt::ICON::Exclamation);
        return;
    }
    if (param) {
        std::string shown("Parámetro: \""_cp);
        shown += *param;
        shown += '"';
        window->setProp(Control::Param, rt::PROP::Text, shown);
    }
    ProcedureWindow(*window).Run();
}

}
