#pragma once

// What DOLKI's own windows (WAM045, O_TRAERTF) share: their font, the
// registration of a window's resource while the library is loaded, and where
// the windows they work on are declared. The windows themselves are declared
// where they run, with designated initializers of rt::ControlDecl and
// rt::WindowDecl.

#include "runtime/Resources.h"
#include "runtime/TextOps.h"
#include "runtime/WindowDecl.h"

#include <string_view>

namespace dolki::windows {

// Where each procedure's window is declared: module and procedure as the
// caller names them, resource and structure as its module registered them.
struct KnownWindow {
    std::string_view module;
    std::string_view procedure;
    std::string_view resource;
    std::string_view structure;
};
inline constexpr KnownWindow kKnownWindows[] = {
    { "qurvO", "Qurvo:TreeApp", "qurvO$qurvo001", "P1$WINDOW" },
};

// The window of `procedure` (of `module`; any module when it is empty),
// nullptr when none is known.
inline const KnownWindow* findKnown(std::string_view module, std::string_view procedure)
{
    for (const auto& known : kKnownWindows) {
        if ((module.empty() || rt::sameText(known.module, module)) && rt::sameText(known.procedure, procedure))
            return &known;
    }
    return nullptr;
}

// The font of every DOLKI dialog.
inline constexpr rt::FontDecl kDialogFont { "MS Sans Serif", 8, 400, rt::kNoColour };

// Keeps `resource` registered from the library's load to its unload.
struct Registration {
    explicit Registration(const rt::ResourceDecl& resource)
        : m_resource(resource)
    {
        rt::registerResource(m_resource);
    }
    ~Registration() { rt::unregisterResource(m_resource); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    const rt::ResourceDecl& m_resource;
};

}
