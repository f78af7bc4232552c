// O_TRAERTF: the translator's tool for a module's window. It lists the
// window's translatable texts, each beside its translation in the catalogue
// being edited (TranslatorClass::editedLanguage()), and writes a translation
// typed for the chosen text into the user's own catalogue, as an entry of
// that window alone; the window uses it from its next opening on. The texts
// are read from the declaration the module registered and, when the tool is
// opened from that very window, from the window as it stands (its title and
// the rows of its lists), so the list is the texts the window really has.

#include "Changes.h"
#include "Dolki.h"
#include "DolkiTranslator.h"
#include "DolkiWindowDecl.h"

#include "raxo/Raxo.h"
#include "classlib/TranslatorClass.h"
#include "runtime/Cp1252.h"
#include "runtime/Event.h"
#include "runtime/ListFormat.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/Resources.h"
#include "runtime/Trace.h"
#include "runtime/Window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace rt::literals;

namespace {

namespace Control {
inline constexpr int Heading = 1;
inline constexpr int List = 2;
inline constexpr int Close = 3;
inline constexpr int Translation = 5;
inline constexpr int Save = 6;
inline constexpr int Catalogue = 7;
}

constexpr std::string_view kCaption = "Textos traducibles";

using dolki::windows::findKnown;
using dolki::windows::KnownWindow;

using K = rt::ControlKind;
// clang-format off
constexpr rt::ControlDecl kControls[] = {
    { .number = Control::Heading, .name = "?Ventana", .kind = K::Prompt, .at = { 6, 4, 268, 10 } },
    { .number = Control::List, .name = "?Textos", .kind = K::List, .at = { 6, 16, 268, 110 },
        .format = "260L(2)|M@s250@", .binding = 0 },
    { .number = Control::Close, .name = "?Cerrar", .kind = K::Button, .at = { 224, 146, 50, 14 }, .text = "&Cerrar",
        .isDefault = true },
    { .number = 4, .name = "?PromptTraduccion", .kind = K::Prompt, .at = { 6, 132, 44, 10 }, .text = "Traducción:"_cp },
    { .number = Control::Translation, .name = "?Traduccion", .kind = K::Entry, .at = { 52, 131, 168, 10 },
        .picture = "@s255", .binding = 1 },
    { .number = Control::Save, .name = "?Guardar", .kind = K::Button, .at = { 224, 129, 50, 14 }, .text = "&Guardar" },
    // The whole width and two lines: the user's own catalogue is a path.
    { .number = Control::Catalogue, .name = "?Catalogo", .kind = K::Prompt, .at = { 6, 163, 268, 18 } },
};
// clang-format on
constexpr rt::WindowDecl kWindow {
    .structure = "TRAERTF$WINDOW",
    .at = { rt::kDefault, rt::kDefault, 280, 184 },
    .title = kCaption,
    .font = dolki::windows::kDialogFont,
    .controls = kControls,
    .dialog = true,
};
constexpr const rt::WindowDecl* kWindows[] = { &kWindow };
constexpr rt::ResourceDecl kResource { "DOLKI$TRAERTF", kWindows, {} };

const dolki::windows::Registration kRegistration(kResource);

struct TextRecord {
    rt::FixedString<250> TEXTO;
    static constexpr auto fields = std::make_tuple(&TextRecord::TEXTO);
};

// One translatable text: where it is, what kind of text it is there, the text.
struct Item {
    std::string where;
    std::string kind;
    std::string text;
};

class Items {
public:
    void add(std::string_view where, std::string_view kind, std::string_view text)
    {
        text = rt::CLIP(text);
        if (text.empty())
            return;
        // A row that both lists show, or that a list shows twice, is one text.
        const bool row = kind == "fila";
        const bool seen = std::ranges::any_of(
            m_items, [&](const Item& i) { return i.text == text && (i.where == where || (row && i.kind == kind)); });
        if (!seen)
            m_items.push_back({ std::string(where), std::string(kind), std::string(text) });
    }
    void addDeclared(const rt::WindowDecl& window)
    {
        add({}, {}, window.title);
        add("Ventana", "nombre", window.accessibleName);
        for (const auto& control : window.controls) {
            add(control.name, "texto", control.text);
            add(control.name, "ayuda", control.tooltip);
            add(control.name, "estado", control.statusText);
            add(control.name, "nombre", control.accessibleName);
            if (!control.format.empty()) {
                const auto format = rt::parseListFormat(control.format);
                if (format.ok())
                    add(control.name, "columna", format.format.tooltip);
            }
        }
    }
    // What the open window shows beyond its declaration, in its own texts.
    void addShown(const rt::Window& window)
    {
        const rt::WindowSnapshot own = window.ownSnapshot();
        add({}, {}, own.title);
        for (const auto& control : own.controls) {
            for (const auto& row : control.rows)
                add(control.name, "fila", row.text);
        }
    }
    const std::vector<Item>& all() const { return m_items; }

private:
    std::vector<Item> m_items;
};

// One run of the tool on one window's texts.
class Tool {
public:
    Tool(const KnownWindow& known, Items items, std::string procedure)
        : m_context(Catalogue::windowContext(known.resource, known.structure))
        , m_items(std::move(items))
        , m_procedure(std::move(procedure))
    {
    }

    void run(std::string_view name, std::string_view key)
    {
        m_window = rt::Window::open(kResource.name, kWindow.structure, { &m_rows, m_translation.ref() });
        if (!m_window) {
            rt::MESSAGE("No se puede abrir la ventana de textos traducibles.", kCaption, rt::ICON::Hand);
            return;
        }
        m_window->setProp(
            Control::Heading, rt::PROP::Text, "Textos de " + std::string(name) + " (clave " + std::string(key) + ")");
        m_window->setProp(Control::Catalogue, rt::PROP::Text,
            std::string("Catálogo \""_cp) + TranslatorClass::editedLanguage()
                + "\": " + rt::fromUtf8(TranslatorClass::userCatalogueFile()));
        if (!readCatalogue())
            return;
        fillRows();
        dolki::showTranslated(*m_window);
        while (m_window->nextEvent())
            take(m_window->event());
    }

private:
    bool readCatalogue()
    {
        rt::Result<Catalogue> read = TranslatorClass::editedCatalogue();
        if (!read) {
            rt::MESSAGE(rt::fromUtf8(read.error().message), kCaption, rt::ICON::Hand);
            return false;
        }
        m_catalogue = std::move(*read);
        return true;
    }

    // The translation the window's next opening shows for `text`; empty when none.
    std::string translationOf(const std::string& text) const
    {
        const std::string shown = m_catalogue.translate(m_context, text);
        return shown == text && !m_catalogue.find(m_context, text) ? std::string() : shown;
    }

    void fillRows()
    {
        const long chosen = m_window->choice(Control::List);
        rt::FREE(m_rows);
        for (const Item& item : m_items.all()) {
            std::string row = item.where.empty() ? std::string("título de la ventana: "_cp)
                                                 : item.where + " " + item.kind + ": ";
            row += item.text;
            if (const std::string translation = translationOf(item.text); !translation.empty())
                row += "  \xBB  " + translation;
            m_rows.TEXTO = row;
            rt::ADD(m_rows);
        }
        if (chosen >= 1 && chosen <= rt::RECORDS(m_rows))
            m_window->select(Control::List, chosen);
        m_window->display();
    }

    const Item* chosenItem() const
    {
        const long chosen = m_window->choice(Control::List);
        if (chosen < 1 || chosen > static_cast<long>(m_items.all().size()))
            return nullptr;
        return &m_items.all()[static_cast<std::size_t>(chosen - 1)];
    }

    void take(const rt::Event& event)
    {
        if (event.event == rt::EVENT::CloseWindow
            || (event.event == rt::EVENT::Accepted && event.control == Control::Close)) {
            m_window->close();
            return;
        }
        if (event.event == rt::EVENT::NewSelection && event.control == Control::List) {
            if (const Item* item = chosenItem()) {
                m_translation = translationOf(item->text);
                m_window->display();
            }
            return;
        }
        // Enter in the translation saves it, as "&Guardar" does.
        if (event.event == rt::EVENT::Accepted
            && (event.control == Control::Save || event.control == Control::Translation))
            save();
    }

    void save()
    {
        const Item* item = chosenItem();
        if (!item) {
            rt::MESSAGE(
                "Elija en la lista el texto cuya traducción quiere guardar."_cp, kCaption, rt::ICON::Exclamation);
            return;
        }
        // Saved with its record in the audit trail, or not at all.
        const std::string before = translationOf(item->text);
        const std::string after(m_translation.clipped());
        const std::string language = TranslatorClass::editedLanguage() + ": ";
        const dolki::changes::Target target { .app = rt::toUtf8(rt::CLIP(WAM::Aplicacion.get())),
            .procedure = rt::toUtf8(m_procedure),
            .control = rt::toUtf8(item->where.empty() ? std::string("título"_cp) : item->where) };
        const rt::Result<void> saved = dolki::changes::recorded(
            dolki::Actor::person(), dolki::changes::Need::Translate, "traduccion.guardar", target,
            rt::toUtf8(language + item->text + " = " + before), rt::toUtf8(language + item->text + " = " + after),
            [&] { return TranslatorClass::SaveTranslation(m_context, item->text, after); },
            [&] { (void)TranslatorClass::SaveTranslation(m_context, item->text, before); });
        if (!saved) {
            rt::MESSAGE(rt::fromUtf8(saved.error().message), kCaption, rt::ICON::Hand);
            return;
        }
        if (readCatalogue())
            fillRows();
    }

    std::string m_context;
    Items m_items;
    std::string m_procedure; // the window's, Windows-1252
    Catalogue m_catalogue;
    rt::Queue<TextRecord> m_rows;
    rt::FixedString<255> m_translation;
    std::unique_ptr<rt::Window> m_window;
};

}

void O_TRAERTF(std::string_view key, std::string_view app, std::string_view module, std::string_view procedure)
{
    rt::trace::write("CALL",
        "DOLKI:O_TRAERTF key=" + rt::trace::quoteField(key) + " app=" + rt::trace::quoteField(app)
            + " module=" + rt::trace::quoteField(module) + " proc=" + rt::trace::quoteField(procedure));
    const std::string user = WAM::Usuario.get();
    if (!O_VERIFI(user, app, "O_TRAERTF")) {
        rt::MESSAGE(
            "El usuario \"" + user + "\" no tiene permiso para ver los textos traducibles.", kCaption, rt::ICON::Hand);
        return;
    }
    const std::string name(rt::CLIP(procedure));
    const KnownWindow* known = findKnown(rt::CLIP(module), name);
    const rt::WindowDecl* declaration = known ? rt::findWindow(known->resource, known->structure) : nullptr;
    if (!declaration) {
        std::string text = "No se conoce la ventana de " + name;
        text += " del módulo "_cp;
        text += rt::CLIP(module);
        text += '.';
        rt::MESSAGE(text, kCaption, rt::ICON::Exclamation);
        return;
    }
    Items items;
    items.addDeclared(*declaration);
    // Opened from the window itself (its alerted key), the tool sees it too.
    if (const rt::Window* caller = rt::currentWindow(); caller && &caller->decl() == declaration)
        items.addShown(*caller);
    Tool(*known, std::move(items), name).run(name, rt::CLIP(key));
}
