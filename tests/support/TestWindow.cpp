/*
 * Declares one small window as constant data and opens it over a caller's variables. The control
 * table feeds the window declaration, which feeds the resource declaration; openTestWindow()
 * registers that resource first and then opens the window by its resource and structure names. The
 * variables reach the controls by position, so the table and Bound::bindings() must change
 * together.
 */
#include "support/TestWindow.h"
#include "support/Waiting.h"

#include "runtime/EventQueue.h"
#include "runtime/Resources.h"

#include <array>

namespace testwin {

namespace {

using rt::ControlDecl;
using rt::ControlKind;

// clang-format off
constexpr std::array<ControlDecl, 7> kControls = { {
    { .number = Ctl::Button, .name = "?Button1", .kind = ControlKind::Button, .at = { 3, 46, 207, 14 },
        .text = "Definidos" },
    { .number = Ctl::Tree, .name = "?List1", .kind = ControlKind::List, .at = { 4, 61, 206, 297 },
        .font = { "Arial", 8, 700, -1 }, .background = 0xFFFFFF, .format = "88L(2)*ITQ'Nombre'", .binding = 0 },
    { .number = Ctl::Sheet, .name = "?Sheet1", .kind = ControlKind::Sheet, .at = { 3, 1, 207, 44 } },
    { .number = Ctl::Tab, .name = "?Tab1", .kind = ControlKind::Tab, .parent = Ctl::Sheet },
    { .number = Ctl::Check, .name = "?loc:exact", .kind = ControlKind::Check, .parent = Ctl::Tab,
        .at = { 191, 18, rt::kDefault, rt::kDefault }, .tooltip = "Buscar Exactamente", .binding = 1 },
    { .number = Ctl::Entry, .name = "?loc:find", .kind = ControlKind::Entry, .parent = Ctl::Tab, .at = { 7, 18, 11, 10 },
        .binding = 2 },
    { .number = Ctl::Drop, .name = "?List2", .kind = ControlKind::DropList, .parent = Ctl::Tab,
        .at = { 21, 18, 169, 10 }, .format = "400L(2)|M@s4@", .dropRows = 35, .binding = 3 },
} };
// clang-format on

constexpr rt::WindowDecl kWindow {
    .structure = kStructure,
    .at = { rt::kDefault, rt::kDefault, 214, 361 },
    .font = { "MS Sans Serif", 8, 400, -1 },
    .background = 0x00E2C8AF,
    .controls = kControls,
};
// Checked while compiling, so a table that breaks the runtime's rules for declarations stops the
// build.
static_assert(rt::wellDeclared(kWindow));

constexpr std::array<const rt::WindowDecl*, 1> kWindows { &kWindow };
constexpr rt::ResourceDecl kResourceDecl { kResource, kWindows, {} };

}

void Bound::addRow(const char* text, int32_t level, int32_t fg)
{
    // The lines below leave ICONO and CODE alone, so without the clearing they could carry over an
    // earlier row's values.
    rt::CLEAR(rows.buffer());
    rows.TEXTO = text;
    rows.FG = fg;
    rows.BG = -1;
    rows.SFG = -1;
    rows.SBG = 0x00FFFF;
    rows.LEVEL = level;
    rt::ADD(rows);
}

// The position here is the number in the table's .binding: 0 the tree list, 1 the check box, 2 the
// entry, 3 the drop list, which shares the tree list's queue.
std::vector<rt::Binding> Bound::bindings() { return { &rows, &exact, find.ref(), &rows }; }

void registerTestResource() { rt::registerResource(kResourceDecl); }

std::unique_ptr<rt::Window> openTestWindow(Bound& bound)
{
    registerTestResource();
    return rt::Window::open(kResource, kStructure, bound.bindings());
}

bool waitPending(std::size_t count, std::chrono::milliseconds timeout)
{
    // At least `count`, because more events may arrive between two looks.
    return rttest::waitUntil([&] { return rt::pendingEvents() >= count; }, rttest::Deadline(timeout));
}

}
