#include "ModuleHooks.h"

#include "RuntimeInternal.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace rt {

namespace {

// A module is known by a serial number, not by its address: a library
// unloaded and loaded again may come back at the same address, and a thread
// must not end the new instance's copy for the old one.
struct Entry {
    const ModuleHooks* hooks;
    uint64_t serial;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> modules;
    uint64_t nextSerial = 1;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// The modules whose thread-start hook ran on this thread, in that order.
thread_local std::vector<Entry>* t_attached = nullptr;

std::vector<Entry>& attached()
{
    if (!t_attached)
        t_attached = new std::vector<Entry>;
    return *t_attached;
}

bool findEntry(const ModuleHooks* hooks, Entry& out)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = std::find_if(r.modules.begin(), r.modules.end(), [&](const Entry& e) { return e.hooks == hooks; });
    if (it == r.modules.end())
        return false;
    out = *it;
    return true;
}

bool stillRegistered(uint64_t serial)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return std::any_of(r.modules.begin(), r.modules.end(), [&](const Entry& e) { return e.serial == serial; });
}

}

void moduleAttached(const ModuleHooks& hooks)
{
    if (hooks.startup)
        hooks.startup();
    // A module without a start-up hook (or one that forgot the call) is
    // still registered, so that its threads get their hooks.
    moduleInit(hooks);
}

void moduleInit(const ModuleHooks& hooks)
{
    Entry entry {};
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& e : r.modules) {
            if (e.hooks == &hooks)
                return;
        }
        entry = { &hooks, r.nextSerial++ };
        r.modules.push_back(entry);
    }
    attached().push_back(entry);
    if (hooks.threadStart)
        hooks.threadStart();
}

void moduleDetached(const ModuleHooks& hooks)
{
    Entry entry {};
    if (!findEntry(&hooks, entry))
        return;
    detail::awaitStartedThreads();
    if (hooks.shutdown)
        hooks.shutdown();
    if (hooks.threadEnd)
        hooks.threadEnd();
    if (t_attached) {
        std::erase_if(*t_attached, [&](const Entry& e) { return e.serial == entry.serial; });
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.modules, [&](const Entry& e) { return e.serial == entry.serial; });
}

int registeredModuleCount()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return static_cast<int>(r.modules.size());
}

namespace detail {

void runThreadStartHooks()
{
    std::vector<Entry> snapshot;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        snapshot = r.modules;
    }
    // Hooks run with no lock held: a hook may start threads or load modules.
    for (const auto& e : snapshot) {
        attached().push_back(e);
        if (e.hooks->threadStart)
            e.hooks->threadStart();
    }
}

void runThreadEndHooks()
{
    if (!t_attached)
        return;
    while (!t_attached->empty()) {
        Entry e = t_attached->back();
        t_attached->pop_back();
        if (e.hooks->threadEnd && stillRegistered(e.serial))
            e.hooks->threadEnd();
    }
    delete t_attached;
    t_attached = nullptr;
}

}

}
