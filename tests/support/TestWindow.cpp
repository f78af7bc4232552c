#include "support/TestWindow.h"

#include "runtime/EventQueue.h"
#include "runtime/Resources.h"

#include <array>
#include <thread>

namespace testwin {

namespace {

using rt::ControlDecl;
using rt::ControlKind;

constexpr ControlDecl button(int n, const char* name, rt::Rect at, const char* text)
{
    ControlDecl c;
    c.number = n;
    c.name = name;
    c.kind = ControlKind::Button;
    c.at = at;
    c.text = text;
    return c;
}

constexpr std::array<ControlDecl, 7> kControls = [] {
    std::array<ControlDecl, 7> c {};
    c[0] = button(Ctl::Button, "?Button1", { 3, 46, 207, 14 }, "Definidos");
    c[1].number = Ctl::Tree;
    c[1].name = "?List1";
    c[1].kind = ControlKind::List;
    c[1].at = { 4, 61, 206, 297 };
    c[1].format = "88L(2)*ITQ'Nombre'";
    c[1].binding = 0;
    c[1].font = { "Arial", 8, 700, -1 };
    c[1].background = 0xFFFFFF;
    c[2].number = Ctl::Sheet;
    c[2].name = "?Sheet1";
    c[2].kind = ControlKind::Sheet;
    c[2].at = { 3, 1, 207, 44 };
    c[3].number = Ctl::Tab;
    c[3].name = "?Tab1";
    c[3].kind = ControlKind::Tab;
    c[3].parent = Ctl::Sheet;
    c[4].number = Ctl::Check;
    c[4].name = "?loc:exact";
    c[4].kind = ControlKind::Check;
    c[4].parent = Ctl::Tab;
    c[4].at = { 191, 18, rt::kDefault, rt::kDefault };
    c[4].tooltip = "Buscar Exactamente";
    c[4].binding = 1;
    c[5].number = Ctl::Entry;
    c[5].name = "?loc:find";
    c[5].kind = ControlKind::Entry;
    c[5].parent = Ctl::Tab;
    c[5].at = { 7, 18, 11, 10 };
    c[5].binding = 2;
    c[6].number = Ctl::Drop;
    c[6].name = "?List2";
    c[6].kind = ControlKind::DropList;
    c[6].parent = Ctl::Tab;
    c[6].at = { 21, 18, 169, 10 };
    c[6].format = "400L(2)|M@s4@";
    c[6].dropRows = 35;
    c[6].binding = 3;
    return c;
}();

constexpr rt::WindowDecl kWindow {
    kStructure,
    { rt::kDefault, rt::kDefault, 214, 361 },
    "",
    { "MS Sans Serif", 8, 400, -1 },
    0x00E2C8AF,
    kControls,
};

constexpr std::array<const rt::WindowDecl*, 1> kWindows { &kWindow };
constexpr rt::ResourceDecl kResourceDecl { kResource, kWindows, {} };

}

void Bound::addRow(const char* text, int32_t level, int32_t fg)
{
    rt::CLEAR(rows.buffer());
    rows.TEXTO = text;
    rows.FG = fg;
    rows.BG = -1;
    rows.SFG = -1;
    rows.SBG = 0x00FFFF;
    rows.LEVEL = level;
    rt::ADD(rows);
}

std::vector<rt::Binding> Bound::bindings()
{
    return { &rows, &exact, find.ref(), &rows };
}

void registerTestResource()
{
    rt::registerResource(kResourceDecl);
}

std::unique_ptr<rt::Window> openTestWindow(Bound& bound)
{
    registerTestResource();
    return rt::Window::open(kResource, kStructure, bound.bindings());
}

bool waitPending(std::size_t count, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (rt::pendingEvents() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}
