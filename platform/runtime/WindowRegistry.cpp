/*
 * Hands out window ids, counting up from 1, and maps each id to its owning thread under one mutex,
 * so that a thread other than the owner can ask where input belongs.
 */
#include "WindowRegistry.h"

namespace rt {

uint64_t WindowRegistry::add(long thread)
{
    std::lock_guard lock(m_mutex);
    uint64_t id = m_next++;
    m_owner[id] = thread;
    return id;
}

void WindowRegistry::remove(uint64_t window)
{
    std::lock_guard lock(m_mutex);
    m_owner.erase(window);
}

long WindowRegistry::threadOf(uint64_t window) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_owner.find(window);
    return it == m_owner.end() ? 0 : it->second;
}

WindowRegistry& windowRegistry()
{
    // Never destroyed: a display may deliver input while the process ends.
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

}
