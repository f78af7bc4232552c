#include "Resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace rt {

namespace {

// Modules register at load and withdraw at unload, possibly while another
// thread opens a window, so the table sits behind one lock. The entries
// point at the modules' constant data, which outlives its registration.
struct ResourceTable {
    std::mutex mutex;
    std::vector<ResourceDecl> resources;
};

// Never destroyed, like the runtime's other registries: a module whose
// library is unloaded at process exit withdraws its resources after the
// runtime's own static objects may already be gone.
ResourceTable& table()
{
    static ResourceTable* t = new ResourceTable;
    return *t;
}

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

// An image named by its file name ("mano.cur") is kept as MANO_CUR.
bool sameImageName(std::string_view a, std::string_view b)
{
    auto fold = [](char c) { return c == '.' ? '_' : lower(c); };
    return std::ranges::equal(a, b, [&](char x, char y) { return fold(x) == fold(y); });
}

}

void registerResource(const ResourceDecl& resource)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // A module registered again (reloaded) replaces its earlier entry.
    std::erase_if(t.resources, [&](const ResourceDecl& r) { return sameName(r.name, resource.name); });
    t.resources.push_back(resource);
}

void unregisterResource(const ResourceDecl& resource)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::erase_if(t.resources, [&](const ResourceDecl& r) { return sameName(r.name, resource.name); });
}

const WindowDecl* findWindow(std::string_view resource, std::string_view structure)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& r : t.resources) {
        if (!sameName(r.name, resource))
            continue;
        for (const WindowDecl* w : r.windows) {
            if (w && sameName(w->structure, structure))
                return w;
        }
    }
    return nullptr;
}

std::vector<RegisteredWindow> registeredWindows()
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::vector<RegisteredWindow> all;
    for (const auto& r : t.resources) {
        for (const WindowDecl* w : r.windows) {
            if (w)
                all.push_back({ r.name, w });
        }
    }
    return all;
}

const ImageDecl* findImage(std::string_view name)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& r : t.resources) {
        for (const ImageDecl* image : r.images) {
            if (image && sameImageName(image->name, name))
                return image;
        }
    }
    return nullptr;
}

}
