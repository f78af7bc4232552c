#pragma once

// Module resources: window declarations and images, looked up by name.
//
// A module registers its resources when it is loaded and withdraws them when
// it is unloaded; the names are those the module's code opens them by
// ("qurvO$qurvo001", "P1$WINDOW", "MANO_CUR"). Lookups of window and
// resource names ignore letter case.

#include "Export.h"
#include "WindowDecl.h"

#include <span>
#include <string_view>
#include <vector>

namespace rt {

struct ResourceDecl {
    std::string_view name {}; // "qurvO$qurvo001"
    std::span<const WindowDecl* const> windows {};
    std::span<const ImageDecl* const> images {};
};

RT_API void registerResource(const ResourceDecl& resource);
RT_API void unregisterResource(const ResourceDecl& resource);

RT_API const WindowDecl* findWindow(std::string_view resource, std::string_view structure);

// Every window declaration registered now, with its resource's name.
struct RegisteredWindow {
    std::string_view resource;
    const WindowDecl* window = nullptr;
};
RT_API std::vector<RegisteredWindow> registeredWindows();
// An image of any registered resource, by its resource name ("MANO_CUR")
// or by the file name a control gives it ("mano.cur").
RT_API const ImageDecl* findImage(std::string_view name);

}
