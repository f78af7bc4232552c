#pragma once

// Threaded tests wait for each other with a generous deadline, only so that
// a broken runtime fails the test instead of hanging it.

#include <chrono>
#include <semaphore>

namespace rttest {

inline constexpr auto kPatience = std::chrono::seconds(30);

// A one-shot signal between threads.
class Signal {
public:
    void raise() { m_sem.release(); }
    bool wait() { return m_sem.try_acquire_for(kPatience); }

private:
    std::binary_semaphore m_sem { 0 };
};

}
