#pragma once

// The process's free connections to the application's database, each kept
// with the database setting it was opened for, so that the next request for
// the same location takes one instead of connecting again. The security
// module's questions and the data files' opens share it: a desk keeps what
// its threads use at one moment, and no more than a few free.
//
// A free connection is given out only while it is current(). Taking for one location
// closes the free connections of any other: the setting changed. After a
// broken link every free connection to that server is broken too; clear()
// closes them all.

#include "ClassLib.h"
#include "StoreConnection.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace database {

class CL_API ConnectionPool {
public:
    explicit ConnectionPool(std::size_t kept);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // A free connection for `location` that can still serve, or null when
    // none can (those that cannot are closed).
    std::unique_ptr<StoreConnection> take(const std::string& location);
    // Keeps a connection for the next take, while fewer than `kept` are
    // free; closes it otherwise. Whether it can still serve is asked when it
    // is taken (for a file, a stat() of its path), not here as well.
    void give(std::unique_ptr<StoreConnection> connection, std::string location);
    void clear();
    std::size_t freeCount() const;

private:
    struct Free {
        std::string location;
        std::unique_ptr<StoreConnection> connection;
    };

    const std::size_t m_kept;
    mutable std::mutex m_mutex;
    std::vector<Free> m_free;
};

// The pool of the process: made at its first use and never destroyed, so
// that the end of the process does not wait for connections to close (the
// operating system closes files and sockets; no transaction is open on a
// free connection).
CL_API ConnectionPool& pool();

}
