#pragma once

// What DOLKI's own windows (WAM045, O_TRAERTF) share: their font, and the
// registration of a window's resource while the library is loaded. The
// windows themselves are declared where they run, with designated
// initializers of rt::ControlDecl and rt::WindowDecl.

#include "runtime/Resources.h"
#include "runtime/WindowDecl.h"

namespace dolki::windows {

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
