#include "ConnectionPool.h"

namespace database {

namespace {

// Enough for the threads of one desk; a burst beyond it closes what it opened.
constexpr std::size_t kKeptFree = 8;

}

ConnectionPool::ConnectionPool(std::size_t kept)
    : m_kept(kept)
{
}

ConnectionPool::~ConnectionPool() = default;

std::unique_ptr<StoreConnection> ConnectionPool::take(const std::string& location)
{
    // Closed outside the lock: closing a connection can take a while.
    std::vector<Free> stale;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_free.begin(); it != m_free.end();) {
            if (it->location != location) {
                stale.push_back(std::move(*it));
                it = m_free.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The newest first; one that can no longer serve is closed, and the
    // next is asked.
    for (;;) {
        std::unique_ptr<StoreConnection> found;
        {
            std::lock_guard lock(m_mutex);
            if (m_free.empty())
                return nullptr;
            found = std::move(m_free.back().connection);
            m_free.pop_back();
        }
        if (found->current())
            return found;
    }
}

void ConnectionPool::give(std::unique_ptr<StoreConnection> connection, std::string location)
{
    // Whether it can still serve is asked when it is taken, once.
    if (!connection)
        return;
    std::lock_guard lock(m_mutex);
    if (m_free.size() < m_kept)
        m_free.push_back({ std::move(location), std::move(connection) });
}

void ConnectionPool::clear()
{
    std::vector<Free> stale;
    std::lock_guard lock(m_mutex);
    stale.swap(m_free);
}

std::size_t ConnectionPool::freeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_free.size();
}

ConnectionPool& pool()
{
    static auto* const kept = new ConnectionPool(kKeptFree);
    return *kept;
}

}
