// WAM045: the security definition of a window's controls. The window lists
// the controls it was given, in columns: the control, its label as the
// person sees it in that window ("Expandir Todo"), the group, the group's
// answer and who last changed it and when; and lets the user set, for a
// group, the two-character answer LEERSCC gives for each (SCCNOEJEC,
// SCCVER), which the next opening of that window applies. The existing
// groups are offered beside the group's field, and an answer for a group
// nobody is in is saved only once the person says so.

#include "Accounts.h"
#include "Audit.h"
#include "Dolki.h"
#include "DolkiAdmin.h"
#include "DolkiTranslator.h"
#include "DolkiWindowDecl.h"

#include "raxo/Raxo.h"
#include "classlib/Catalogue.h"
#include "classlib/WindowManager.h"
#include "runtime/Cp1252.h"
#include "runtime/Event.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/Resources.h"
#include "runtime/TextOps.h"
#include "runtime/Trace.h"
#include "runtime/Window.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

using namespace rt::literals;

namespace {

namespace Control {
inline constexpr int Heading = 1;
inline constexpr int List = 2;
inline constexpr int Group = 4;
inline constexpr int Answer = 6;
inline constexpr int Save = 8;
inline constexpr int Close = 9;
inline constexpr int Groups = 10;
}

// The list's row: the format's text (the control's name), then one field
// per column.
struct RowRecord {
    rt::FixedString<41> TEXTO;
    rt::FixedString<41> CONTROL;
    rt::FixedString<60> LABEL;
    rt::FixedString<4> GROUP;
    rt::FixedString<24> ANSWER;
    rt::FixedString<60> CHANGED;
    static constexpr auto fields = std::make_tuple(&RowRecord::TEXTO, &RowRecord::CONTROL, &RowRecord::LABEL,
        &RowRecord::GROUP, &RowRecord::ANSWER, &RowRecord::CHANGED);
};

// The groups offered: the code, then the code with its description.
struct GroupRecord {
    rt::FixedString<64> TEXTO;
    rt::FixedString<4> CODE;
    static constexpr auto fields = std::make_tuple(&GroupRecord::TEXTO, &GroupRecord::CODE);
};

// The list's columns: a heading, a width in dialog units and the row's
// field each shows. One more column is one more row here and one more field
// above.
constexpr rt::ListColumnDecl kColumns[] = {
    { .heading = "Control", .width = 42, .field = 2 },
    { .heading = "Etiqueta", .width = 70, .field = 3 },
    { .heading = "Grupo", .width = 26, .field = 4 },
    { .heading = "Respuesta", .width = 60, .field = 5 },
    { .heading = "Último cambio"_cp, .width = 114, .field = 6 },
};
static_assert(std::ranges::all_of(kColumns, [](const rt::ListColumnDecl& c) {
    return c.field >= 1 && c.field <= static_cast<int>(std::tuple_size_v<decltype(RowRecord::fields)>);
}));

using K = rt::ControlKind;
// clang-format off
constexpr rt::ControlDecl kControls[] = {
    { .number = Control::Heading, .name = "?Ventana", .kind = K::Prompt, .at = { 6, 4, 318, 10 },
        .text = "Controles de la ventana" },
    { .number = Control::List, .name = "?Controles", .kind = K::List, .at = { 6, 16, 318, 80 },
        .format = "220L(2)|M@s40@", .binding = 0, .columns = kColumns },
    { .number = 3, .name = "?PromptGrupo", .kind = K::Prompt, .at = { 6, 102, 48, 10 }, .text = "Grupo:" },
    { .number = Control::Group, .name = "?Grupo", .kind = K::Entry, .at = { 56, 101, 40, 10 }, .picture = "@s4",
        .binding = 1 },
    { .number = 5, .name = "?PromptRespuesta", .kind = K::Prompt, .at = { 6, 116, 48, 10 }, .text = "Respuesta:" },
    { .number = Control::Answer, .name = "?Respuesta", .kind = K::Entry, .at = { 56, 115, 24, 10 },
        .picture = "@s2", .binding = 2 },
    // Two lines: the help is longer than the window is wide.
    { .number = 7, .name = "?Ayuda", .kind = K::Prompt, .at = { 6, 130, 318, 18 },
        .text = "1ª letra: 1 oculta (o desactiva con D), 2 desactiva al modificar; 2ª letra: D desactiva"_cp },
    { .number = Control::Save, .name = "?Guardar", .kind = K::Button, .at = { 220, 150, 50, 14 }, .text = "&Guardar",
        .isDefault = true },
    { .number = Control::Close, .name = "?Cerrar", .kind = K::Button, .at = { 274, 150, 50, 14 }, .text = "&Cerrar" },
    { .number = Control::Groups, .name = "?Grupos", .kind = K::DropList, .at = { 100, 101, 224, 10 },
        .format = "256L(2)|M@s64@", .dropRows = 12, .binding = 3, .accessibleName = "Grupos existentes" },
};
// clang-format on

constexpr rt::WindowDecl kWindow {
    .structure = "WAM045$WINDOW",
    .at = { rt::kDefault, rt::kDefault, 330, 170 },
    .title = "Seguridad de la ventana",
    .font = dolki::windows::kDialogFont,
    .controls = kControls,
    .dialog = true,
};
static_assert(rt::wellDeclared(kWindow));

constexpr const rt::WindowDecl* kWindows[] = { &kWindow };
constexpr rt::ResourceDecl kResource { "DOLKI$WAM045", kWindows, {} };

// Building this object at start-up registers kResource, whose name run() opens the window by.
// kResource is constexpr, so it is complete before this constructor runs.
const dolki::windows::Registration kRegistration(kResource);

constexpr std::string_view kCaption = "Seguridad";

// A control's label as the person sees it in its own window: its text (the
// mnemonic's mark taken out), else what a screen reader calls it, else its
// tooltip, in the session's language; empty when the window is not known.
std::string labelOf(std::string_view procedure, std::string_view control)
{
    const auto* known = dolki::windows::findKnown({}, procedure);
    const rt::WindowDecl* window = known ? rt::findWindow(known->resource, known->structure) : nullptr;
    if (!window)
        return {};
    for (const auto& c : window->controls) {
        if (!rt::sameText(c.name, control))
            continue;
        for (std::string_view said : { c.text, c.accessibleName, c.tooltip, c.statusText }) {
            if (said.empty())
                continue;
            std::string label = dolki::translatedIn(Catalogue::windowContext(known->resource, known->structure), said);
            std::erase(label, '&');
            return label;
        }
    }
    return {};
}

// One run of the window, on the window manager: what it edits and its bound
// variables. The manager closes it on Esc and its close box.
class Definition : public WindowManager {
public:
    Definition(WAMQUEUECTLQueue& controls)
        : WindowManager(Journal::Quiet)
        , m_controls(controls)
        , m_app(rt::CLIP(WAM::Aplicacion.get()))
        , m_procedure(rt::CLIP(WAM::Proceso.get()))
    {
        m_group = WAM::Grupo.get();
    }

    uint8_t Init() override
    {
        if (const uint8_t level = WindowManager::Init(); level != Level::Benign)
            return level;
        m_window = rt::Window::open(
            kResource.name, kWindow.structure, { &m_rows, m_group.ref(), m_answer.ref(), &m_groups });
        if (!m_window) {
            rt::MESSAGE("No se puede abrir la ventana de seguridad."_cp, kCaption, rt::ICON::Hand);
            return Level::Fatal;
        }
        m_window->setProp(Control::Heading, rt::PROP::Text, "Controles de la ventana " + m_procedure);
        fillGroups();
        fillRows();
        AddItem(dolki::moduleTranslator());
        Open(*m_window);
        return Level::Benign;
    }

    uint8_t TakeNewSelection() override
    {
        if (m_window->event().control == Control::List)
            showAnswerOfChoice();
        return WindowManager::TakeNewSelection();
    }

    uint8_t TakeAccepted() override
    {
        switch (m_window->event().control) {
        case Control::Groups:
            // The group chosen is the group edited.
            if (const long chosen = m_window->choice(Control::Groups); chosen >= 1 && rt::GET(m_groups, chosen))
                m_group = m_groups.CODE.clipped();
            [[fallthrough]];
        case Control::Group:
            fillRows();
            showAnswerOfChoice();
            break;
        case Control::Answer: // Enter in the answer saves it, as "&Guardar" does
        case Control::Save: save(); break;
        case Control::Close: m_window->close(); break;
        default: break;
        }
        return WindowManager::TakeAccepted();
    }

private:
    std::string group() const { return std::string(m_group.clipped()); }

    void fillRows()
    {
        const long chosen = m_window->choice(Control::List);
        rt::FREE(m_rows);
        for (long i = 1; i <= rt::RECORDS(m_controls); ++i) {
            rt::GET(m_controls, i);
            const std::string name(m_controls.NOMBRECONTROL.clipped());
            auto answer = dolki::controlAnswer(m_app, m_procedure, name, group());
            m_rows.TEXTO = name;
            m_rows.CONTROL = name;
            m_rows.LABEL = labelOf(m_procedure, name);
            m_rows.GROUP = group();
            if (!answer)
                m_rows.ANSWER = "ilegible";
            else if (*answer)
                m_rows.ANSWER = "\"" + **answer + "\"";
            else
                m_rows.ANSWER = "sin respuesta";
            m_rows.CHANGED = lastChange(name);
            rt::ADD(m_rows);
        }
        if (chosen >= 1 && chosen <= rt::RECORDS(m_rows))
            m_window->select(Control::List, chosen);
        m_window->display();
    }

    // Who changed the control's answer for the group last, and when (UTC).
    std::string lastChange(const std::string& control) const
    {
        auto last = dolki::lastAnswerChange(m_app, m_procedure, control, group());
        if (!last)
            return "?";
        if (!*last)
            return {};
        std::string when = (*last)->at.substr(0, 16);
        std::replace(when.begin(), when.end(), 'T', ' ');
        return rt::fromUtf8((*last)->actor) + ", " + when + " UTC";
    }

    void fillGroups()
    {
        rt::FREE(m_groups);
        auto groups = dolki::listGroups();
        if (!groups)
            return; // the field still takes any code
        m_members.clear();
        for (const auto& g : *groups) {
            m_groups.CODE = rt::fromUtf8(g.code);
            m_groups.TEXTO = rt::fromUtf8(g.description.empty() ? g.code : g.code + " " + g.description);
            rt::ADD(m_groups);
            m_members[rt::fromUtf8(g.code)] = g.members;
        }
    }

    // Whether an answer for a group nobody is in is to be saved all the same.
    bool confirmEmptyGroup() const
    {
        auto counted = m_members.find(group());
        if (counted != m_members.end() && counted->second > 0)
            return true;
        const std::string text = counted == m_members.end()
            ? "No existe el grupo \"" + group() + "\": nadie recibirá esta respuesta. ¿Guardarla de todos modos?"
            : "Nadie pertenece al grupo \"" + group() + "\". ¿Guardar la respuesta de todos modos?";
        return rt::MESSAGE(
                   rt::fromUtf8(text), kCaption, rt::ICON::Question, rt::BUTTON::Yes | rt::BUTTON::No, rt::BUTTON::No)
            == rt::BUTTON::Yes;
    }

    void showAnswerOfChoice()
    {
        const long chosen = m_window->choice(Control::List);
        if (chosen < 1 || !rt::GET(m_rows, chosen))
            return;
        // A failed lookup and a missing answer both leave the entry blank; the text of the list
        // row is what tells them apart.
        m_answer = dolki::controlAnswer(m_app, m_procedure, m_rows.CONTROL.clipped(), group())
                       .value_or(std::nullopt)
                       .value_or("");
        m_window->display();
    }

    void save()
    {
        const long chosen = m_window->choice(Control::List);
        if (chosen < 1 || !rt::GET(m_rows, chosen)) {
            rt::MESSAGE("Elija en la lista el control cuya respuesta quiere guardar.", kCaption, rt::ICON::Exclamation);
            return;
        }
        if (group().empty()) {
            rt::MESSAGE("Indique el grupo al que se aplica la respuesta.", kCaption, rt::ICON::Exclamation);
            return;
        }
        const std::string answer(m_answer.view());
        if (std::string_view("012 ").find(answer[0]) == std::string_view::npos) {
            std::string text = "La respuesta empieza por 0, 1, 2 o un blanco; \"" + answer;
            text += "\" no es válida. No se ha guardado nada."_cp;
            rt::MESSAGE(text, kCaption, rt::ICON::Exclamation);
            return;
        }
        if (!confirmEmptyGroup())
            return;
        const std::string name(m_rows.CONTROL.clipped());
        // As the person logged in, whose right the store checks again.
        const auto saved = rt::CLIP(answer).empty()
            ? dolki::clearControlAnswer(dolki::Actor::person(), m_app, m_procedure, name, group())
            : dolki::setControlAnswer(dolki::Actor::person(), m_app, m_procedure, name, group(), answer);
        if (!saved) {
            rt::MESSAGE("No se pudo guardar la respuesta de " + name + ": " + rt::fromUtf8(saved.error().message),
                kCaption, rt::ICON::Hand);
            return;
        }
        fillRows();
    }

    WAMQUEUECTLQueue& m_controls;
    std::string m_app;
    std::string m_procedure;
    rt::Queue<RowRecord> m_rows;
    rt::Queue<GroupRecord> m_groups;
    std::map<std::string, int> m_members; // of each group, by code (Windows-1252)
    rt::FixedString<4> m_group;
    rt::FixedString<2> m_answer;
    std::unique_ptr<rt::Window> m_window;
};

}

void WAM045(WAMQUEUECTLQueue& controls, WAMQUEUECMPQueue& fields)
{
    rt::trace::write("CALL",
        "DOLKI:WAM045 controls=" + std::to_string(rt::RECORDS(controls))
            + " fields=" + std::to_string(rt::RECORDS(fields)));
    const std::string user = WAM::Usuario.get();
    if (!O_VERIFI(user, WAM::Aplicacion.get(), "WAM045")) {
        rt::MESSAGE("El usuario \"" + user + "\" no tiene permiso para definir la seguridad de las ventanas.", kCaption,
            rt::ICON::Hand);
        return;
    }
    // The answers belong to the window of the procedure in WAM:Proceso; with
    // none named there is nothing they could be saved for.
    if (rt::CLIP(WAM::Proceso.get()).empty()) {
        rt::MESSAGE("No se indicó la ventana cuya seguridad se quiere definir (WAM:Proceso está vacío)."_cp, kCaption,
            rt::ICON::Exclamation);
        return;
    }
    Definition(controls).Run();
}
