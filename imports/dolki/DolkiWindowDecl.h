#pragma once

// Builders for the declarations of DOLKI's own windows (WAM045, O_TRAERTF),
// and the registration of a window's resource while the library is loaded.

#include "runtime/Resources.h"
#include "runtime/WindowDecl.h"

#include <span>
#include <string_view>

namespace dolki::windows {

constexpr rt::ControlDecl control(int number, std::string_view name, rt::ControlKind kind, rt::Rect at,
    std::string_view text = {}, int binding = -1)
{
    rt::ControlDecl c;
    c.number = number;
    c.name = name;
    c.kind = kind;
    c.at = at;
    c.text = text;
    c.binding = binding;
    return c;
}

constexpr rt::ControlDecl withFormat(rt::ControlDecl c, std::string_view format)
{
    c.format = format;
    return c;
}

constexpr rt::ControlDecl withPicture(rt::ControlDecl c, std::string_view picture)
{
    c.picture = picture;
    return c;
}

// The button Enter presses.
constexpr rt::ControlDecl asDefault(rt::ControlDecl c)
{
    c.isDefault = true;
    return c;
}

constexpr rt::WindowDecl dialog(std::string_view structure, std::string_view title, int width, int height,
    std::span<const rt::ControlDecl> controls)
{
    rt::WindowDecl w;
    w.structure = structure;
    w.at = { rt::kDefault, rt::kDefault, width, height };
    w.title = title;
    w.font = { "MS Sans Serif", 8, 400, rt::kNoColour };
    w.controls = controls;
    w.dialog = true;
    return w;
}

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
