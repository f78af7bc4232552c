#include "TreeWindowLayout.h"

#include "Images.h"
#include "QuickLaunchLayout.h"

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
constexpr int kMinHeight = 61 + 48 + 3; // the menu's top, six rows, its margin

// clang-format off
constexpr std::array<rt::ControlDecl, Control::Count> kControls = { {
    { .number = Control::Button1, .name = "?Button1", .kind = ControlKind::Button, .at = { 3, 46, 207, 14 },
        .text = "Definidos por Usuario" },
    { .number = Control::List1, .name = "?List1", .kind = ControlKind::List, .at = { 4, 61, 206, 297 },
        .font = kTreeFont, .background = kWhite, .cursor = "MANO_CUR",
        .format = "88L(2)*ITQ'Nombre del Procedimiento'", .binding = BindingIndex::List1Queue },
    { .number = Control::Sheet1, .name = "?Sheet1", .kind = ControlKind::Sheet, .at = { 3, 1, 207, 44 },
        .accessibleName = "Búsqueda"_cp },
    // Its place and size are left to the display.
    { .number = Control::Tab1, .name = "?Tab1", .kind = ControlKind::Tab, .parent = Control::Sheet1 },
    { .number = Control::locExact, .name = "?loc:exact", .kind = ControlKind::Check, .parent = Control::Tab1,
        .at = { 191, 18, kDefault, kDefault }, .tooltip = "Buscar Exactamente", .statusText = "Exactamente",
        .binding = BindingIndex::Exact, .trueValue = "1", .falseValue = "0" },
    { .number = Control::locFind, .name = "?loc:find", .kind = ControlKind::Entry, .parent = Control::Tab1,
        .at = { 7, 18, 11, 10 }, .background = kWhite, .tooltip = "Buscar", .statusText = "Buscar",
        .picture = "@s255", .binding = BindingIndex::Find },
    { .number = Control::List2, .name = "?List2", .kind = ControlKind::DropList, .parent = Control::Tab1,
        .at = { 21, 18, 169, 10 }, .background = kWhite, .format = "400L(2)|M@s100@", .dropRows = 35,
        .binding = BindingIndex::List2Queue, .accessibleName = "Lista de procedimientos" },
    { .number = Control::Button7, .name = "?Button7", .kind = ControlKind::Button, .parent = Control::Tab1,
        .at = { 87, 30, 62, 14 }, .text = "&Expandir Todo" },
    { .number = Control::Button4, .name = "?Button4", .kind = ControlKind::Button, .parent = Control::Tab1,
        .at = { 150, 30, 42, 14 }, .icon = "SUBIR1_ICO", .accessibleName = "Ocultar árbol"_cp },
    { .number = Control::Button8, .name = "?Button8", .kind = ControlKind::Button, .parent = Control::Tab1,
        .at = { 24, 30, 62, 14 }, .text = "Contraer Todo" },
} };
// clang-format on

constexpr rt::WindowDecl kWindow {
    .structure = kTreeStructure,
    .at = { kDefault, kDefault, kWidth, kHeight },
    .font = kWindowFont,
    .background = 0x00E2C8AF,
    .controls = kControls,
    .accessibleName = "Sistema de Documentación"_cp,
    // The menu, not "Definidos por Usuario": the first Enter after the
    // login must start nothing.
    .firstFocus = Control::List1,
    // Only the menu grows and shrinks with the window: the controls above
    // it keep their places, and the menu keeps a few rows.
    .minWidth = kWidth,
    .minHeight = kMinHeight,
};

static_assert(rt::wellDeclared(kWindow, BindingIndex::Count));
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
    // The images are local statics as well, so they outlive every use of the declaration that is
    // built from them, and both are set up once, at the first call.
    static const std::array<const rt::ImageDecl*, 2> images = { &MANO_CUR(), &SUBIR1_ICO() };
    static const rt::ResourceDecl decl { kTreeResource, kWindows, images };
    return decl;
}

std::span<const rt::ResourceDecl* const> launcherResources()
{
    static const std::array<const rt::ResourceDecl*, 2> resources = { &treeWindowResource(), &quickLaunchResource() };
    return resources;
}

// Registering and unregistering pass the same object, because treeWindowResource returns its one
// static declaration each time.
void registerTreeWindowResource() { rt::registerResource(treeWindowResource()); }
void unregisterTreeWindowResource() { rt::unregisterResource(treeWindowResource()); }

}
