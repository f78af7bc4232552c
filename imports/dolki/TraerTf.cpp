// O_TRAERTF: the translatable texts of a module's window, listed for the
// translator. The window's declaration is read from the resources its
// module registered, so the list is always the texts the window really has.

#include "Dolki.h"
#include "DolkiWindowDecl.h"

#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/Event.h"
#include "runtime/ListFormat.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/Resources.h"
#include "runtime/Trace.h"
#include "runtime/Window.h"

#include <memory>
#include <string>

using namespace rt::literals;

namespace {

namespace Control {
inline constexpr int Heading = 1;
inline constexpr int List = 2;
inline constexpr int Close = 3;
}

constexpr std::string_view kCaption = "Textos traducibles";

// Where each procedure's window is declared: module and procedure as the
// caller names them, resource and structure as its module registered them.
struct KnownWindow {
    std::string_view module;
    std::string_view procedure;
    std::string_view resource;
    std::string_view structure;
};
constexpr KnownWindow kKnownWindows[] = {
    { "qurvO", "Qurvo:TreeApp", "qurvO$qurvo001", "P1$WINDOW" },
};

using K = rt::ControlKind;
constexpr rt::ControlDecl kControls[] = {
    { .number = Control::Heading, .name = "?Ventana", .kind = K::Prompt, .at = { 6, 4, 268, 10 } },
    { .number = Control::List, .name = "?Textos", .kind = K::List, .at = { 6, 16, 268, 120 },
        .format = "260L(2)|M@s120@", .binding = 0 },
    { .number = Control::Close, .name = "?Cerrar", .kind = K::Button, .at = { 224, 142, 50, 14 }, .text = "&Cerrar" },
};
constexpr rt::WindowDecl kWindow {
    .structure = "TRAERTF$WINDOW",
    .at = { rt::kDefault, rt::kDefault, 280, 162 },
    .title = kCaption,
    .font = dolki::windows::kDialogFont,
    .controls = kControls,
};
constexpr const rt::WindowDecl* kWindows[] = { &kWindow };
constexpr rt::ResourceDecl kResource { "DOLKI$TRAERTF", kWindows, {} };

const dolki::windows::Registration kRegistration(kResource);

struct TextRecord {
    rt::FixedString<120> TEXTO;
    static constexpr auto fields = std::make_tuple(&TextRecord::TEXTO);
};
using TextQueue = rt::Queue<TextRecord>;

void addText(TextQueue& texts, std::string_view where, std::string_view kind, std::string_view text)
{
    if (text.empty())
        return;
    std::string row(where);
    row += ' ';
    row += kind;
    row += ": ";
    row += text;
    texts.TEXTO = row;
    rt::ADD(texts);
}

void collectTexts(const rt::WindowDecl& window, TextQueue& texts)
{
    addText(texts, "Ventana", "título"_cp, window.title);
    for (const auto& control : window.controls) {
        addText(texts, control.name, "texto", control.text);
        addText(texts, control.name, "ayuda", control.tooltip);
        addText(texts, control.name, "estado", control.statusText);
        if (!control.format.empty()) {
            const auto format = rt::parseListFormat(control.format);
            if (format.ok())
                addText(texts, control.name, "columna", format.format.tooltip);
        }
    }
}

const rt::WindowDecl* findDeclaration(std::string_view module, std::string_view procedure)
{
    for (const auto& known : kKnownWindows) {
        if (rt::sameText(known.module, module) && rt::sameText(known.procedure, procedure))
            return rt::findWindow(known.resource, known.structure);
    }
    return nullptr;
}

}

void O_TRAERTF(std::string_view key, std::string_view app, std::string_view module, std::string_view procedure)
{
    rt::trace::write("CALL", "DOLKI:O_TRAERTF key=" + rt::trace::quoteField(key) + " app=" + rt::trace::quoteField(app)
            + " module=" + rt::trace::quoteField(module) + " proc=" + rt::trace::quoteField(procedure));
    const std::string user = WAM::Usuario.get();
    if (!O_VERIFI(user, app, "O_TRAERTF")) {
        rt::MESSAGE("El usuario \"" + user + "\" no tiene permiso para ver los textos traducibles.", kCaption,
            rt::ICON::Hand);
        return;
    }
    const std::string name(rt::CLIP(procedure));
    const rt::WindowDecl* declaration = findDeclaration(rt::CLIP(module), name);
    if (!declaration) {
        std::string text = "No se conoce la ventana de " + name;
        text += " del módulo "_cp;
        text += rt::CLIP(module);
        text += '.';
        rt::MESSAGE(text, kCaption, rt::ICON::Exclamation);
        return;
    }

    TextQueue texts;
    collectTexts(*declaration, texts);
    auto window = rt::Window::open(kResource.name, kWindow.structure, { &texts });
    if (!window) {
        rt::MESSAGE("No se puede abrir la ventana de textos traducibles.", kCaption, rt::ICON::Hand);
        return;
    }
    window->setProp(Control::Heading, rt::PROP::Text,
        "Textos de " + name + " (clave " + std::string(rt::CLIP(key)) + ")");
    window->show();
    while (window->nextEvent()) {
        const rt::Event& event = window->event();
        if (event.event == rt::EVENT::CloseWindow || (event.event == rt::EVENT::Accepted && event.control == Control::Close))
            window->close();
    }
}
