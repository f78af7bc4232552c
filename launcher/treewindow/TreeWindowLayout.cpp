#include "TreeWindowLayout.h"

#include "Images.h"

#include "runtime/Cp1252.h"

#include <array>

namespace qurvo {

namespace {

using namespace rt::literals;
using rt::ControlKind;
using rt::kDefault;

constexpr rt::FontDecl kWindowFont { "MS Sans Serif", 8, 400, rt::kNoColour };
constexpr rt::FontDecl kTreeFont { "Arial", 8, 700, rt::kNoColour };
constexpr long kWhite = 0x00FFFFFF;
constexpr int kWidth = 214;
constexpr int kHeight = 361;

constexpr rt::ControlDecl control(int number, std::string_view name, ControlKind kind, int parent,
    rt::Rect at)
{
    rt::ControlDecl c;
    c.number = number;
    c.name = name;
    c.kind = kind;
    c.parent = parent;
    c.at = at;
    return c;
}

constexpr rt::ControlDecl button(int number, std::string_view name, int parent, rt::Rect at,
    std::string_view text)
{
    rt::ControlDecl c = control(number, name, ControlKind::Button, parent, at);
    c.text = text;
    return c;
}

constexpr rt::ControlDecl treeList()
{
    rt::ControlDecl c = control(Control::List1, "?List1", ControlKind::List, 0, { 4, 61, 206, 297 });
    c.font = kTreeFont;
    c.background = kWhite;
    c.cursor = "MANO_CUR";
    c.format = "88L(2)*ITQ'Nombre del Procedimiento'";
    c.binding = BindingIndex::List1Queue;
    return c;
}

constexpr rt::ControlDecl exactCheck()
{
    rt::ControlDecl c = control(Control::locExact, "?loc:exact", ControlKind::Check, Control::Tab1,
        { 191, 18, kDefault, kDefault });
    c.statusText = "Exactamente";
    c.tooltip = "Buscar Exactamente";
    c.binding = BindingIndex::Exact;
    c.trueValue = "1";
    c.falseValue = "0";
    return c;
}

constexpr rt::ControlDecl findEntry()
{
    rt::ControlDecl c = control(Control::locFind, "?loc:find", ControlKind::Entry, Control::Tab1,
        { 7, 18, 11, 10 });
    c.background = kWhite;
    c.statusText = "Buscar";
    c.tooltip = "Buscar";
    c.picture = "@s255";
    c.binding = BindingIndex::Find;
    return c;
}

constexpr rt::ControlDecl flatList()
{
    rt::ControlDecl c = control(Control::List2, "?List2", ControlKind::DropList, Control::Tab1,
        { 21, 18, 169, 10 });
    c.background = kWhite;
    c.format = "400L(2)|M@s100@";
    c.dropRows = 35;
    c.accessibleName = "Lista de procedimientos";
    c.binding = BindingIndex::List2Queue;
    return c;
}

constexpr rt::ControlDecl searchSheet()
{
    rt::ControlDecl c = control(Control::Sheet1, "?Sheet1", ControlKind::Sheet, 0, { 3, 1, 207, 44 });
    c.accessibleName = "Búsqueda"_cp;
    return c;
}

constexpr rt::ControlDecl iconButton()
{
    rt::ControlDecl c = button(Control::Button4, "?Button4", Control::Tab1, { 150, 30, 42, 14 }, {});
    c.icon = "SUBIR1_ICO";
    c.accessibleName = "Ocultar árbol"_cp;
    return c;
}

constexpr std::array<rt::ControlDecl, Control::Count> kControls = {
    button(Control::Button1, "?Button1", 0, { 3, 46, 207, 14 }, "Definidos por Usuario"),
    treeList(),
    searchSheet(),
    control(Control::Tab1, "?Tab1", ControlKind::Tab, Control::Sheet1, { kDefault, kDefault, kDefault, kDefault }),
    exactCheck(),
    findEntry(),
    flatList(),
    button(Control::Button7, "?Button7", Control::Tab1, { 87, 30, 62, 14 }, "&Expandir Todo"),
    iconButton(),
    button(Control::Button8, "?Button8", Control::Tab1, { 24, 30, 62, 14 }, "Contraer Todo"),
};

constexpr rt::WindowDecl makeWindow()
{
    rt::WindowDecl w;
    w.structure = kTreeStructure;
    w.at = { kDefault, kDefault, kWidth, kHeight };
    w.accessibleName = "Sistema de Documentación"_cp;
    w.font = kWindowFont;
    w.background = 0x00E2C8AF;
    w.controls = kControls;
    return w;
}

constexpr rt::WindowDecl kWindow = makeWindow();

// The declaration is checked here, when it is built.
consteval bool controlsNumberedInOrder()
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].number != static_cast<int>(i) + 1)
            return false;
    }
    return true;
}

consteval bool bindingsInControlOrder()
{
    int next = 0;
    for (const auto& c : kControls) {
        if (c.binding >= 0 && c.binding != next++)
            return false;
    }
    return next == BindingIndex::Count;
}

consteval bool insideClientArea()
{
    for (const auto& c : kControls) {
        if (c.at.x == kDefault || c.at.y == kDefault)
            continue;
        if (c.at.x < 0 || c.at.y < 0 || c.at.x >= kWidth || c.at.y >= kHeight)
            return false;
        if (c.at.width != kDefault && c.at.x + c.at.width > kWidth)
            return false;
        if (c.at.height != kDefault && c.at.y + c.at.height > kHeight)
            return false;
    }
    return true;
}

consteval bool parentsDeclaredBefore()
{
    for (const auto& c : kControls) {
        if (c.parent < 0 || c.parent >= c.number)
            return false;
    }
    return true;
}

static_assert(controlsNumberedInOrder(), "controls are numbered 1.. in declaration order");
static_assert(bindingsInControlOrder(), "bound variables are given in control order");
static_assert(insideClientArea(), "every placed control lies inside the client area");
static_assert(parentsDeclaredBefore(), "a control's container is declared before it");
// The tree list ends 3 units above the bottom and 4 before the right edge.
static_assert(kControls[1].at.x + kControls[1].at.width == kWidth - List1Margin::Right);
static_assert(kControls[1].at.y + kControls[1].at.height == kHeight - List1Margin::Bottom);

constexpr std::array<const rt::WindowDecl*, 1> kWindows = { &kWindow };

}

const rt::WindowDecl& treeWindowDecl() { return kWindow; }

// Built on first use: the library's constructor asks for it before static
// constructors of other files may have run.
const rt::ResourceDecl& treeWindowResource()
{
    static const std::array<const rt::ImageDecl*, 2> images = { &MANO_CUR(), &SUBIR1_ICO() };
    static const rt::ResourceDecl decl { kTreeResource, kWindows, images };
    return decl;
}

std::span<const rt::ResourceDecl* const> launcherResources()
{
    static const std::array<const rt::ResourceDecl*, 1> resources = { &treeWindowResource() };
    return resources;
}

void registerTreeWindowResource() { rt::registerResource(treeWindowResource()); }
void unregisterTreeWindowResource() { rt::unregisterResource(treeWindowResource()); }

}
