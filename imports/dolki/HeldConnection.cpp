/*
 * Takes the thread's connection in the constructor and keeps it in Hold, so that later
 * store::connect() calls on that thread share it.
 */
#include "HeldConnection.h"

#include "Store.h"

#include <optional>

namespace dolki {

struct HeldConnection::Hold {
    std::optional<store::Connection> connection;
};

HeldConnection::HeldConnection()
    : m_hold(std::make_unique<Hold>())
{
    auto connection = store::connect();
    if (!connection) {
        m_status = connection.error();
        return;
    }
    m_hold->connection.emplace(std::move(*connection));
}

HeldConnection::~HeldConnection() = default;

}
