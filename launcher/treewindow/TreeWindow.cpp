#include "treewindow/TreeWindow.h"

#include "treewindow/Launcher.h"
#include "treewindow/QuickLaunch.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

#include "menu/BuildTree.h"
#include "menu/TreeNavigation.h"
#include "module/ModuleServices.h"
#include "dolki/Dolki.h"
#include "dolki/OpeningBatch.h"
#include "raxo/Raxo.h"
#include "siblings/Siblings.h"

#include "classlib/ErrorClass.h"
#include "classlib/RelationManager.h"
#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/TextOps.h"
#include "runtime/Thread.h"

#include <algorithm>
#include <string>

namespace qurvo {

using namespace rt::literals;

const std::array<SecuredControl, 5> kSecuredControls = { {
    { "?Button1", Control::Button1 },
    { "?loc:find", Control::locFind },
    { "?Button7", Control::Button7 },
    { "?Button4", Control::Button4 },
    { "?Button8", Control::Button8 },
} };

namespace {

// The first character of a text, blank when it is empty.
std::string_view firstChar(const std::string& text)
{
    // The view points into the given string's own storage, so it must be used before that string
    // goes away. The callers pass temporaries and therefore consume the result within the same
    // statement.
    return text.empty() ? std::string_view(" ") : std::string_view(text).substr(0, 1);
}

}

TreeWindow::TreeWindow(TreeAppState& state)
    : m_state(state)
{
}

uint8_t TreeWindow::Init()
{
    auto& loc = m_state.loc;
    if (auto* errors = ModuleErrors())
        errors->SetProcedureName(kTreeProcedure);
    loc.callerProcess = WAM::Proceso.get();
    Request = GlobalRequest();

    if (uint8_t level = WindowManager::Init(); level != Level::Benign)
        return level;

    FirstField = Control::Button1;
    VCRRequest = &::VCRRequest();
    Errors = ModuleErrors();
    AddItem(m_state.toolbar);
    GlobalRequest() = 0;
    GlobalResponse() = 0;
    AddItem(ModuleTranslator());
    WAM::Proceso.set(kTreeProcedure);

    // The opening's questions, asked in turn as always, cost a round trip
    // of each kind: the rights, the procedure's flag, the controls' answers.
    const dolki::OpeningBatch questions(WAM::Usuario.get(), WAM::Aplicacion.get());
    if (O_VERIFI(WAM::Usuario.get(), WAM::Aplicacion.get(), kTreeProcedure) == 0)
        return Level::Fatal;

    // BYTE arithmetic: the sum wraps modulo 256.
    loc.rights = static_cast<uint8_t>(WAM::A_Adi.get() + WAM::A_Mod.get() + WAM::A_Bor.get() + WAM::A_VerOnly.get());

    Relate::VCO().Open(0);
    FilesOpened = 1;

    rt::Window& window = *m_state.window;
    Open(window);
    if (GLO::Boton.element(81) == 'S') {
        window.setProp(Control::Window, rt::PROP::Text, "Sistema de Documentación"_cp);
        window.setProp(Control::Window, rt::PROP::TitledSecond, 16);
        window.setProp(Control::Window, rt::PROP::TitledFirst, 19);
    }
    window.setProp(Control::Window, rt::PROP::AcceptedRowMark, 0);

    loc.secProc = firstChar(LEERSPR(WAM::Aplicacion.get(), kTreeProcedure));
    rt::FREE(m_state.QPRC);
    BuildTree(m_state.menu);
    CollapseAll(m_state.menu);

    loc.hideTree = firstChar(WAM::OcultaArbol.get());
    window.alert(rt::KEY::AltF12);
    window.setProp(Control::List1, rt::PROP::TreeListSetUp, 10);

    rt::FREE(m_state.WAMQUEUECTL);
    loc.secCtl = firstChar(LEERSPR(WAM::Aplicacion.get(), kTreeProcedure));
    ControlSecurityPass();

    window.alert(rt::KEY::AltF11);
    // The quick launcher, a second way to the tree's procedures.
    window.alert(rt::KEY::CtrlK);
    SetAlerts();
    rt::NOTIFY(TreeNotify::SetUp, TreeNotify::HostThread, 0);
    ReopenAtCaller();
    return Level::Benign;
}

// Records each secured control's name and, when secCtl is "1", applies the answer LEERSCC gives
// for it. The answer's first character selects the rule and its second refines it; a character
// that is missing is taken as an empty view. Init calls this after opening the window, since the
// properties are set on it.
void TreeWindow::ControlSecurityPass()
{
    auto& loc = m_state.loc;
    rt::Window& window = *m_state.window;
    for (const auto& secured : kSecuredControls) {
        // The names go in whether or not security is on: WAM045 needs them.
        m_state.WAMQUEUECTL.NOMBRECONTROL = rt::CLIP(secured.name);
        rt::ADD(m_state.WAMQUEUECTL);

        if (loc.secCtl != "1")
            continue;
        const std::string answer = LEERSCC(WAM::Aplicacion.get(), kTreeProcedure, secured.name, WAM::Grupo.get());
        loc.scc.SCCNOEJEC = answer.size() > 0 ? answer.substr(0, 1) : std::string_view {};
        loc.scc.SCCVER = answer.size() > 1 ? answer.substr(1, 1) : std::string_view {};

        // "1D" or "1d" disables the control, while "1" followed by anything else, or by nothing,
        // hides it. "2X" disables it when the request is Change, and "2" alone leaves it as it is.
        if (loc.scc.SCCNOEJEC == "1") {
            if (rt::UPPER(loc.scc.SCCVER.view()) == "D")
                window.setProp(secured.control, rt::PROP::Disable, 1);
            else
                window.setProp(secured.control, rt::PROP::Hide, 1);
        } else if (loc.scc.SCCNOEJEC == "2" && Request == RequestCode::Change && !loc.scc.SCCVER.isBlank()) {
            window.setProp(secured.control, rt::PROP::Disable, 1);
        }
    }
}

void TreeWindow::ReopenAtCaller()
{
    auto& loc = m_state.loc;
    auto& QPRC = m_state.QPRC;
    if (loc.callerProcess.isBlank())
        return;
    QPRC.PROCEDIMIENTO = rt::UPPER(loc.callerProcess.clipped());
    if (!rt::GET(QPRC, &QPRCRecord::PROCEDIMIENTO))
        return;
    // The position is noted before ExpandAll and the row is fetched again by it afterwards, so the
    // buffer holds the caller's row whatever the expansion left there.
    const long found = rt::POINTER(QPRC);
    ExpandAll(m_state.menu);
    rt::GET(QPRC, found);
    m_state.window->select(Control::List1, found);
}

uint8_t TreeWindow::Kill()
{
    if (uint8_t level = WindowManager::Kill(); level != Level::Benign)
        return level;
    // Clearing the flag along with the close keeps a second Kill from closing VCO again.
    if (FilesOpened) {
        Relate::VCO().Close(0);
        FilesOpened = 0;
    }
    rt::FREE(m_state.QPRC);
    if (auto* errors = ModuleErrors())
        errors->SetProcedureName();
    return Level::Benign;
}

uint8_t TreeWindow::Run(uint16_t number, uint8_t request)
{
    // A user without any action right only ever views.
    if (m_state.loc.rights == 0)
        request = RequestCode::View;
    return WindowManager::Run(number, request);
}

uint8_t TreeWindow::TakeAccepted()
{
    // The base class handles the event first and its level is what most controls return. A tree
    // click whose row cannot be read returns Notify instead.
    uint8_t level = WindowManager::TakeAccepted();
    auto& menu = m_state.menu;
    switch (rt::ACCEPTED()) {
    case Control::Button1:
        Update();
        // Not kept, not hidden for, not notified: it runs beside the tree.
        rt::START("HEVUT:BRWBAT", HEVUT_BrwBAT, kLaunchStack);
        Reset(0);
        break;
    case Control::List1:
        if (!AcceptedTreeRow())
            return Level::Notify;
        break;
    case Control::locFind: SearchTree(menu); break;
    case Control::List2: AcceptedFlatList(); break;
    case Control::Button7:
        Update();
        ExpandAll(menu);
        ShowFromFirstRow(menu);
        break;
    case Control::Button4:
        Update();
        // The window is hidden, not closed, so its state stays in place until kShowTreeEvent makes
        // it visible again in TakeWindowEvent. The host is told which thread the hidden tree runs
        // on.
        m_state.window->setProp(Control::Window, rt::PROP::Hide, 1);
        rt::NOTIFY(TreeNotify::Hidden, TreeNotify::HostThread, m_state.loc.thread);
        break;
    case Control::Button8:
        Update();
        CollapseAll(menu);
        break;
    default: break;
    }
    return level;
}

bool TreeWindow::AcceptedTreeRow()
{
    auto& loc = m_state.loc;
    loc.choice = static_cast<int32_t>(rt::CHOICE(Control::List1));
    if (!rt::GET(m_state.QPRC, loc.choice))
        return false;
    DispatchRow(m_state);
    rt::SELECT(Control::List1, loc.choice);
    m_state.window->setProp(Control::Window, rt::PROP::AcceptedRowMark, 10);
    rt::DISPLAY();
    Update();
    return true;
}

void TreeWindow::AcceptedFlatList()
{
    ExpandAll(m_state.menu);
    // Both lists are bound to QPRC, so row 12 of the flat list is also row 12 of the tree list and
    // the number can be passed on unchanged.
    const long row = rt::CHOICE(Control::List2);
    rt::GET(m_state.QPRC, row);
    rt::SELECT(Control::List1, row);
    if (m_state.loc.exact != 0) {
        // The tree list's own accepted handling launches the row, after this handler.
        rt::PRESSKEY(kFlatListKey);
        rt::POST(rt::EVENT::Accepted, Control::List1);
    }
}

uint8_t TreeWindow::TakeNewSelection()
{
    uint8_t level = WindowManager::TakeNewSelection();
    if (rt::FIELD() == Control::List1) {
        auto& loc = m_state.loc;
        loc.row = static_cast<int32_t>(rt::PROP(Control::List1, rt::PROP::Selected));
        // No row current: keep the search text rather than copy a stale buffer.
        if (rt::GET(m_state.QPRC, loc.row))
            loc.find = m_state.QPRC.TEXTO.clipped();
        rt::DISPLAY();
    }
    return level;
}

uint8_t TreeWindow::TakeWindowEvent()
{
    // Read the event before the base handles it: a close-window event takes
    // the window away, and with it the thread's current event.
    const int event = rt::EVENT();
    const int keycode = rt::KEYCODE();
    if (event == rt::EVENT::Sized) {
        // The list keeps its place and the margins it was declared with; the
        // size reported is the client area's, so they are counted from there.
        const rt::Rect client = rt::GETPOSITION(Control::Window);
        const rt::Rect list = rt::GETPOSITION(Control::List1);
        rt::SETPOSITION(Control::List1, rt::kDefault, rt::kDefault,
            std::max(0, client.width - list.x - List1Margin::Right),
            std::max(0, client.height - list.y - List1Margin::Bottom));
    }
    uint8_t level = WindowManager::TakeWindowEvent();
    if (event == rt::EVENT::AlertKey) {
        if (keycode == rt::KEY::AltF11)
            TranslationFields();
        else if (keycode == rt::KEY::AltF12 && SecurityDefinition() == Level::Notify)
            return Level::Notify;
    }
    if (event == kShowTreeEvent) {
        m_state.window->setProp(Control::Window, rt::PROP::Hide, 0);
        rt::DISPLAY();
    }
    if ((event == rt::EVENT::AlertKey && keycode == rt::KEY::CtrlK) || event == kQuickLaunchEvent)
        QuickLaunch();
    return level;
}

void TreeWindow::QuickLaunch()
{
    const long row = RunQuickLaunch(m_state);
    if (row == 0)
        return;
    // The chosen row is launched as if it had been accepted in the tree
    // list: the same start, notice and hiding, and the row current.
    rt::SELECT(Control::List1, row);
    AcceptedTreeRow();
}

// Replaces the colons in the name before it is passed on, so "Qurvo:TreeApp" becomes
// "Qurvo_TreeApp". The last argument still carries the name with its colon.
void TreeWindow::TranslationFields()
{
    auto& procName = m_state.loc.procName;
    procName = kTreeProcedure;
    for (std::size_t i = 0; i < procName.capacity; ++i) {
        if (procName[i] == ':')
            procName[i] = '_';
    }
    O_TRAERTF(procName.clipped(), WAM::Aplicacion.get(), "qurvO", kTreeProcedure);
}

uint8_t TreeWindow::SecurityDefinition()
{
    rt::FixedString<60> option(WAM::CnfOpcion.get());
    const std::string caption = rt::UPPER("qurvO") + " VERSION " + std::string(option.clipped());
    const int answer = rt::MESSAGE("Define Seguridad en qurvO| para el Procedimiento :| ? Qurvo:TreeApp", caption,
        rt::ICON::Exclamation, rt::BUTTON::Yes | rt::BUTTON::Cancel, rt::BUTTON::Cancel, 2);
    if (answer == rt::BUTTON::Yes) {
        WAM::Proceso.set(kTreeProcedure);
        if (O_VERIFI(WAM::Usuario.get(), WAM::Aplicacion.get(), "WAM045") == 0) {
            // The window has no status line of its own: the frame says why
            // nothing opens.
            rt::NOTIFY(TreeNotify::Refused, TreeNotify::HostThread, rt::KEY::AltF12);
            return Level::Notify;
        }
        // On this thread: the tree handles no further event until it returns.
        WAM045(m_state.WAMQUEUECTL, m_state.WAMQUEUECMP);
    } else if (answer == rt::BUTTON::Cancel) {
        return Level::Notify;
    }
    return Level::Benign;
}

}
