#include "treewindow/QuickLaunch.h"

#include "menu/MenuTable.h"
#include "treewindow/Launcher.h"
#include "treewindow/QuickLaunchLayout.h"
#include "treewindow/QuickMatch.h"
#include "treewindow/TreeApp.h"

#include "module/ModuleServices.h"
#include "raxo/Raxo.h"
#include "dolki/Favourites.h"

#include "classlib/ErrorClass.h"
#include "classlib/WindowManager.h"
#include "runtime/Cp1252.h"
#include "runtime/ErrorCode.h"
#include "runtime/EventQueue.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/TextOps.h"
#include "runtime/Thread.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qurvo {

namespace {

using namespace rt::literals;
namespace Q = QuickControl;

// What the field and the list leave of the window's client area below and
// beside them, in dialog units, as declared.
constexpr int kListBottomRoom = 26;
constexpr int kMargin = 4;

constexpr std::string_view kCaption = "Lanzador rápido";

// A procedure row of the tree as the launcher offers it.
struct Offered {
    QuickCandidate shown;
    std::string procedure; // as QPRC holds it, upper-cased
    long row = 0;          // in QPRC
};

// The procedure rows of the tree, in its order, each with the texts the
// tree window shows for it and its groups (the root left out).
std::vector<Offered> offeredRows(TreeAppState& state)
{
    const rt::Translation* translation = state.window ? state.window->translation() : nullptr;
    auto& QPRC = state.QPRC;
    std::vector<Offered> out;
    std::vector<std::string> above; // the shown texts of the open branches, by depth
    for (long i = 1; i <= rt::RECORDS(QPRC); ++i) {
        rt::GET(QPRC, i);
        const auto depth = static_cast<std::size_t>(std::labs(QPRC.LEVEL));
        const std::string text = rt::shownThrough(translation, QPRC.TEXTO.clipped());
        above.resize(std::max<std::size_t>(depth, 1) - 1);
        const std::string procedure = rt::UPPER(rt::CLIP(QPRC.PROCEDIMIENTO));
        // A procedure of the menu, which the tree would launch too.
        const MenuTableRow* entry = procedureRow(procedure);
        if (entry && rt::UPPER(rt::CLIP(QPRC.MODULO)) == "SISDOCUM") {
            std::string group;
            for (std::size_t d = 1; d < above.size(); ++d)
                group += (group.empty() ? "" : " \x9B ") + above[d];
            out.push_back({ { text, group, std::string(entry->procedure) }, procedure, i });
        }
        above.push_back(text);
    }
    return out;
}

class QuickLaunchWindow : public WindowManager {
public:
    explicit QuickLaunchWindow(TreeAppState& state)
        : m_state(state)
        , m_app(rt::CLIP(WAM::Aplicacion.get()))
    {
    }

    long chosen() const { return m_chosen; }

    uint8_t Init() override
    {
        if (uint8_t level = WindowManager::Init(); level != Level::Benign)
            return level;
        m_window = rt::Window::open(kQuickLaunchResource, kQuickLaunchStructure, { m_typed.ref(), &m_rows });
        if (!m_window) {
            // As the tree says of its own window: nothing opens, and why.
            if (auto* errors = ModuleErrors())
                errors->Throw(rt::ERRORCODE(),
                    std::string("No se encontró la ventana "_cp) + std::string(kQuickLaunchStructure) + " del recurso "
                        + std::string(kQuickLaunchResource) + ".");
            return Level::Fatal;
        }
        AddItem(ModuleTranslator());
        m_offered = offeredRows(m_state);
        readMine();
        fill();
        Open(*m_window);
        m_window->alert(rt::KEY::CtrlB);
        SetAlerts();
        return Level::Benign;
    }

    uint8_t TakeAccepted() override
    {
        const uint8_t level = WindowManager::TakeAccepted();
        switch (rt::ACCEPTED()) {
        case Q::Typed: choose(current()); break;
        case Q::Hits:
            if (m_window->event().column == Q::StarColumn)
                togglePinned(current());
            else
                choose(current());
            break;
        default: break;
        }
        return level;
    }

    uint8_t TakeNewSelection() override
    {
        const uint8_t level = WindowManager::TakeNewSelection();
        if (rt::FIELD() == Q::Typed)
            fill();
        return level;
    }

    uint8_t TakeWindowEvent() override
    {
        const rt::Event event = m_window->event();
        if (event.event == rt::EVENT::Sized)
            fitToSize();
        if (event.event == rt::EVENT::AlertKey && event.keycode == rt::KEY::CtrlB)
            togglePinned(current());
        // The frame's word for the tree: kept for the tree, which takes it
        // once the launcher is gone; a close ends the launcher first.
        const bool forTree = event.event == kShowTreeEvent || event.event == rt::EVENT::CloseWindow;
        if (!event.input && forTree && m_state.window) {
            rt::Event kept = event;
            kept.window = m_state.window->id();
            rt::postEvent(rt::THREAD(), kept);
        }
        return WindowManager::TakeWindowEvent();
    }

private:
    // The list's current row, or its first when none is current.
    long current() const
    {
        const long row = rt::CHOICE(Q::Hits);
        return row > 0 ? row : (rt::RECORDS(m_rows) > 0 ? 1 : 0);
    }

    void readMine()
    {
        // Without them (nobody logged in, the store unreachable) the
        // launcher still finds every procedure; it only has none to offer
        // before something is typed.
        m_mine = dolki::personalProcedures(m_app).value_or(dolki::PersonalProcedures {});
    }

    bool isPinned(const std::string& procedure) const
    {
        return std::ranges::find(m_mine.favourites, procedure) != m_mine.favourites.end();
    }

    enum class Current { First, Kept };

    // The rows for what is typed now. The best is current, the one Enter
    // starts; a pin or an unpin keeps the current row where it is, when it
    // is still listed.
    void fill(Current current = Current::First)
    {
        const long before = current == Current::Kept ? rt::CHOICE(Q::Hits) : 0;
        const long was = before > 0 && rt::GET(m_rows, before) ? m_rows.FILA : 0;
        std::vector<const Offered*> shown;
        const std::string typed(rt::CLIP(m_typed.view()));
        if (!hasWords(typed)) {
            auto add = [&](const std::string& procedure) {
                auto it = std::ranges::find(m_offered, procedure, &Offered::procedure);
                if (it != m_offered.end() && std::ranges::find(shown, &*it) == shown.end())
                    shown.push_back(&*it);
            };
            std::ranges::for_each(m_mine.recent, add);
            std::ranges::for_each(m_mine.favourites, add);
        } else {
            std::vector<QuickCandidate> candidates;
            for (const Offered& o : m_offered)
                candidates.push_back(o.shown);
            for (std::size_t i : rankedMatches(candidates, typed))
                shown.push_back(&m_offered[i]);
        }
        rt::FREE(m_rows);
        long keep = shown.empty() ? 0 : 1;
        for (const Offered* o : shown) {
            m_rows.TEXTO = o->shown.group.empty() ? o->shown.text : o->shown.group + " \x9B " + o->shown.text;
            m_rows.FAVORITO = isPinned(o->procedure) ? 1 : 0;
            m_rows.CODIGO = o->shown.code;
            m_rows.FILA = static_cast<int32_t>(o->row);
            rt::ADD(m_rows);
            if (o->row == was)
                keep = rt::RECORDS(m_rows);
        }
        // Drawn with the new rows, whether or not the current one moved.
        m_window->select(Q::Hits, keep);
    }

    void choose(long row)
    {
        if (row < 1 || !rt::GET(m_rows, row))
            return;
        m_chosen = m_rows.FILA;
        Response = ResponseCode::Completed;
        m_window->close();
    }

    void togglePinned(long row)
    {
        if (row < 1 || !rt::GET(m_rows, row))
            return;
        const long qprcRow = m_rows.FILA;
        auto it = std::ranges::find(m_offered, qprcRow, &Offered::row);
        if (it == m_offered.end())
            return;
        if (auto pinned = dolki::toggleFavourite(m_app, it->procedure); !pinned) {
            rt::MESSAGE(
                "No se pudo cambiar el favorito " + it->shown.text + ": " + rt::fromUtf8(pinned.error().message),
                kCaption, rt::ICON::Exclamation);
            return;
        }
        readMine();
        fill(Current::Kept);
    }

    // The list follows the window's size; the help below it keeps its
    // place at the bottom.
    void fitToSize()
    {
        const rt::Rect client = rt::GETPOSITION(0);
        const rt::Rect list = rt::GETPOSITION(Q::Hits);
        const rt::Rect help = rt::GETPOSITION(Q::Help);
        const int width = std::max(0, client.width - 2 * kMargin);
        rt::SETPOSITION(
            Q::Hits, rt::kDefault, rt::kDefault, width, std::max(0, client.height - list.y - kListBottomRoom));
        rt::SETPOSITION(
            Q::Help, rt::kDefault, std::max(list.y, client.height - kListBottomRoom + 3), width, help.height);
        const rt::Rect field = rt::GETPOSITION(Q::Typed);
        rt::SETPOSITION(
            Q::Typed, rt::kDefault, rt::kDefault, std::max(0, client.width - field.x - kMargin), rt::kDefault);
    }

    TreeAppState& m_state;
    std::string m_app;
    std::vector<Offered> m_offered;
    dolki::PersonalProcedures m_mine;
    rt::FixedString<100> m_typed;
    QuickRowQueue m_rows;
    std::unique_ptr<rt::Window> m_window;
    long m_chosen = 0;
};

}

long RunQuickLaunch(TreeAppState& state)
{
    // The tree's record buffer is read through here: it is left at the row
    // it was at, which the tree's own handling may read again.
    const long at = rt::POINTER(state.QPRC);
    long chosen = 0;
    {
        QuickLaunchWindow launcher(state);
        launcher.Run();
        chosen = launcher.chosen();
    }
    if (at > 0)
        rt::GET(state.QPRC, at);
    return chosen;
}

}
