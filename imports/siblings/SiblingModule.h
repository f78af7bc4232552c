#pragma once

// What the eight sibling modules share: the traced Init and Kill, the
// declaration of a procedure's window, and the procedure that runs it.
//
// Every sibling procedure opens one small window of its own on the thread
// START gave it: the procedure's name as its title, a prompt naming the
// owning module (and, for a procedure that takes a parameter, a prompt with
// the parameter), and a close button. The procedure returns, and so its
// thread ends, when the window is closed.

#include "runtime/ModuleHooks.h"
#include "runtime/Resources.h"
#include "runtime/WindowDecl.h"

#include <array>
#include <atomic>
#include <optional>
#include <span>
#include <string_view>

class ErrorClass;
class INIClass;

namespace sibling {

// Control numbers of a procedure window; a window without a parameter has
// no Param prompt and its close button is then control 2.
namespace Control {
inline constexpr int Owner = 1;
inline constexpr int Param = 2;
}
inline constexpr std::string_view kCloseName = "?Cerrar";
inline constexpr std::string_view kCloseText = "&Cerrar";
// A procedure's window binds no variable.
inline constexpr int kBindings = 0;

// Enter closes the window, as Esc does.
constexpr rt::ControlDecl closeButton(int number, rt::Rect at)
{
    return { .number = number,
        .name = kCloseName,
        .kind = rt::ControlKind::Button,
        .at = at,
        .text = kCloseText,
        .isDefault = true };
}

// `owner` is the prompt's text, "Módulo WIFTA" in Windows-1252.
constexpr rt::ControlDecl ownerPrompt(std::string_view owner)
{
    return { .number = Control::Owner,
        .name = "?Modulo",
        .kind = rt::ControlKind::Prompt,
        .at = { 8, 8, 164, 10 },
        .text = owner };
}

constexpr std::array<rt::ControlDecl, 2> procedureControls(std::string_view owner)
{
    return { ownerPrompt(owner), closeButton(2, { 124, 26, 48, 14 }) };
}

// The same with a prompt for the parameter, filled in when the window opens.
constexpr std::array<rt::ControlDecl, 3> procedureControlsWithParam(std::string_view owner)
{
    return { ownerPrompt(owner),
        { .number = Control::Param, .name = "?Parametro", .kind = rt::ControlKind::Prompt, .at = { 8, 22, 164, 10 } },
        closeButton(3, { 124, 40, 48, 14 }) };
}

constexpr rt::WindowDecl procedureWindow(
    std::string_view structure, std::string_view title, std::span<const rt::ControlDecl> controls)
{
    return { .structure = structure,
        .at = { rt::kDefault, rt::kDefault, 180, controls.size() == 3 ? 62 : 48 },
        .title = title,
        .font = { "MS Sans Serif", 8, 400, rt::kNoColour },
        .controls = controls,
        .dialog = true };
}

// One sibling library: its prefix, its resource and the error handler that
// its Init received (kept to report a window that cannot be opened).
class Module {
public:
    constexpr Module(std::string_view prefix, const rt::ResourceDecl& resource)
        : m_prefix(prefix)
        , m_resource(resource)
    {
    }

    // PREFIX:INIT and PREFIX:KILL, traced.
    void init(ErrorClass* errors, INIClass* ini);
    void kill();

    // Load and unload: the module's windows are registered, and its
    // translator initialised, while it is loaded.
    void attached() const;
    void detached() const;

    // Runs the procedure `exportName` ("WIFTA:BRWPRO"): traces the call,
    // opens the window `structure`, waits until it is closed. A parameter,
    // when the procedure takes one, is shown in the window.
    void run(std::string_view exportName, std::string_view structure,
        std::optional<std::string_view> param = std::nullopt) const;

    std::string_view prefix() const { return m_prefix; }

private:
    std::string_view m_prefix;
    const rt::ResourceDecl& m_resource;
    std::atomic<ErrorClass*> m_errors { nullptr };
};

void noThreadHook();

}

// Defines a sibling library around its window declarations, checked when
// they are compiled: its resource, its Module object, the hooks that tie it
// to load and unload, and its exported Init and Kill (`ident` Init, `ident`
// Kill).
#define SIBLING_LIBRARY(ident, name, ...)                                                              \
    namespace {                                                                                        \
    constexpr const rt::WindowDecl* siblingWindows[] = { __VA_ARGS__ };                                \
    static_assert(rt::wellDeclared(siblingWindows, sibling::kBindings));                               \
    constexpr rt::ResourceDecl siblingResource { name, siblingWindows, {} };                           \
    constinit sibling::Module siblingModule { name, siblingResource };                                 \
    void siblingStartup();                                                                             \
    void siblingShutdown() { siblingModule.detached(); }                                               \
    const rt::ModuleHooks siblingHooks { name, siblingStartup, siblingShutdown, sibling::noThreadHook, \
        sibling::noThreadHook };                                                                       \
    void siblingStartup()                                                                              \
    {                                                                                                  \
        rt::moduleInit(siblingHooks);                                                                  \
        siblingModule.attached();                                                                      \
    }                                                                                                  \
    }                                                                                                  \
    RT_MODULE(siblingHooks)                                                                            \
    void ident##Init(ErrorClass* errors, INIClass* ini) { siblingModule.init(errors, ini); }           \
    void ident##Kill() { siblingModule.kill(); }
