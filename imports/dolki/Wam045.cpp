// WAM045: the security definition of a window's controls. The window lists
// the controls it was given and lets the user set, for a group, the
// two-character answer LEERSCC gives for each (SCCNOEJEC, SCCVER), which the
// next opening of that window applies.

#include "Accounts.h"
#include "Dolki.h"
#include "DolkiAdmin.h"
#include "DolkiTranslator.h"
#include "DolkiWindowDecl.h"

#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/Event.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/Resources.h"
#include "runtime/Trace.h"
#include "runtime/Window.h"

#include <algorithm>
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
}

using K = rt::ControlKind;
// clang-format off
constexpr rt::ControlDecl kControls[] = {
    { .number = Control::Heading, .name = "?Ventana", .kind = K::Prompt, .at = { 6, 4, 228, 10 },
        .text = "Controles de la ventana" },
    { .number = Control::List, .name = "?Controles", .kind = K::List, .at = { 6, 16, 228, 80 },
        .format = "220L(2)|M@s80@", .binding = 0 },
    { .number = 3, .name = "?PromptGrupo", .kind = K::Prompt, .at = { 6, 102, 40, 10 }, .text = "Grupo:" },
    { .number = Control::Group, .name = "?Grupo", .kind = K::Entry, .at = { 50, 101, 40, 10 }, .picture = "@s4",
        .binding = 1 },
    { .number = 5, .name = "?PromptRespuesta", .kind = K::Prompt, .at = { 100, 102, 48, 10 }, .text = "Respuesta:" },
    { .number = Control::Answer, .name = "?Respuesta", .kind = K::Entry, .at = { 150, 101, 24, 10 },
        .picture = "@s2", .binding = 2 },
    // Two lines: the help is longer than the window is wide.
    { .number = 7, .name = "?Ayuda", .kind = K::Prompt, .at = { 6, 114, 228, 18 },
        .text = "1ª letra: 1 oculta (o desactiva con D), 2 desactiva al modificar; 2ª letra: D desactiva"_cp },
    { .number = Control::Save, .name = "?Guardar", .kind = K::Button, .at = { 130, 134, 50, 14 }, .text = "&Guardar",
        .isDefault = true },
    { .number = Control::Close, .name = "?Cerrar", .kind = K::Button, .at = { 184, 134, 50, 14 }, .text = "&Cerrar" },
};
// clang-format on

constexpr rt::WindowDecl kWindow {
    .structure = "WAM045$WINDOW",
    .at = { rt::kDefault, rt::kDefault, 240, 154 },
    .title = "Seguridad de la ventana",
    .font = dolki::windows::kDialogFont,
    .controls = kControls,
    .dialog = true,
};

constexpr const rt::WindowDecl* kWindows[] = { &kWindow };
constexpr rt::ResourceDecl kResource { "DOLKI$WAM045", kWindows, {} };

const dolki::windows::Registration kRegistration(kResource);

constexpr std::string_view kCaption = "Seguridad";

struct RowRecord {
    rt::FixedString<80> TEXTO;
    rt::FixedString<41> CONTROL;
    static constexpr auto fields = std::make_tuple(&RowRecord::TEXTO, &RowRecord::CONTROL);
};

// One run of the window: what it edits and its bound variables.
class Definition {
public:
    Definition(WAMQUEUECTLQueue& controls)
        : m_controls(controls)
        , m_app(rt::CLIP(WAM::Aplicacion.get()))
        , m_procedure(rt::CLIP(WAM::Proceso.get()))
    {
        m_group = WAM::Grupo.get();
    }

    void run()
    {
        m_window = rt::Window::open(kResource.name, kWindow.structure, { &m_rows, m_group.ref(), m_answer.ref() });
        if (!m_window) {
            rt::MESSAGE("No se puede abrir la ventana de seguridad."_cp, kCaption, rt::ICON::Hand);
            return;
        }
        m_window->setProp(Control::Heading, rt::PROP::Text, "Controles de la ventana " + m_procedure);
        fillRows();
        dolki::showTranslated(*m_window);
        while (m_window->nextEvent())
            take(m_window->event());
    }

private:
    void take(const rt::Event& event)
    {
        if (event.event == rt::EVENT::CloseWindow) {
            m_window->close();
            return;
        }
        if (event.event == rt::EVENT::NewSelection && event.control == Control::List) {
            showAnswerOfChoice();
            return;
        }
        if (event.event != rt::EVENT::Accepted)
            return;
        switch (event.control) {
        case Control::Group:
            fillRows();
            showAnswerOfChoice();
            break;
        case Control::Answer: // Enter in the answer saves it, as "&Guardar" does
        case Control::Save: save(); break;
        case Control::Close: m_window->close(); break;
        default: break;
        }
    }

    std::string group() const { return std::string(m_group.clipped()); }

    void fillRows()
    {
        const long chosen = m_window->choice(Control::List);
        rt::FREE(m_rows);
        for (long i = 1; i <= rt::RECORDS(m_controls); ++i) {
            rt::GET(m_controls, i);
            const std::string name(m_controls.NOMBRECONTROL.clipped());
            std::string text = name;
            text.resize(std::max<std::size_t>(text.size() + 2, 20), ' ');
            auto answer = dolki::controlAnswer(m_app, m_procedure, name, group());
            if (!answer)
                text += "respuesta ilegible";
            else if (*answer)
                text += "respuesta \"" + **answer + "\"";
            else
                text += "sin respuesta";
            m_rows.TEXTO = text;
            m_rows.CONTROL = name;
            rt::ADD(m_rows);
        }
        if (chosen >= 1 && chosen <= rt::RECORDS(m_rows))
            m_window->select(Control::List, chosen);
        m_window->display();
    }

    void showAnswerOfChoice()
    {
        const long chosen = m_window->choice(Control::List);
        if (chosen < 1 || !rt::GET(m_rows, chosen))
            return;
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
    Definition(controls).run();
}
