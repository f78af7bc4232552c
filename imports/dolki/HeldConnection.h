#pragma once

// HeldConnection: while one lives on a thread, every DOLKI call of that
// thread goes through one connection to the database, taken when it starts
// and given back when it ends, instead of taking one from the module's free
// connections for each call. A desk's thread that asks many questions in a
// row (a load run's simulated desk, a window that stays open) keeps one
// connection to the server for its whole life; the same thread's
// transactions span its calls as always. When the database cannot be
// reached, status() says why, and each call then fails as it would
// without the hold.

#include "DolkiAdmin.h"

#include <memory>

namespace dolki {

class DOLKI_API HeldConnection {
public:
    HeldConnection();
    ~HeldConnection();
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

    const rt::Result<void>& status() const { return m_status; }

private:
    struct Hold;
    std::unique_ptr<Hold> m_hold;
    rt::Result<void> m_status;
};

}
