#pragma once

// Which thread owns each open window, for input that arrives from the
// display on another thread. Internal to the runtime.

#include <cstdint>
#include <map>
#include <mutex>

namespace rt {

class WindowRegistry {
public:
    // A new window of `thread`; its id, never reused.
    uint64_t add(long thread);
    void remove(uint64_t window);
    // The owning thread, 0 when the window is gone.
    long threadOf(uint64_t window) const;

private:
    mutable std::mutex m_mutex;
    std::map<uint64_t, long> m_owner;
    uint64_t m_next = 1;
};

WindowRegistry& windowRegistry();

}
