#pragma once

// Threaded tests wait for each other with a generous deadline, only so that
// a broken runtime fails the test instead of hanging it.
//
// What a test can be told (a thread's end, a signal) it waits for directly;
// what it can only look at (a trace line, a window that appears) it looks at
// with waitUntil, again and again, until the deadline.

#include <algorithm>
#include <chrono>
#include <latch>
#include <semaphore>
#include <thread>
#include <vector>

namespace rttest {

inline constexpr auto kPatience = std::chrono::seconds(30);
// The same, for Qt's waits, which take milliseconds (and default to a
// mere five seconds, too little for a loaded two-core machine).
inline constexpr int kPatienceMs = 30000;

// A moment `patience` from when it is made.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds patience = kPatience)
        : m_at(std::chrono::steady_clock::now() + patience)
    {
    }
    bool passed() const { return std::chrono::steady_clock::now() >= m_at; }
    // What is left of it, at most `most`; zero once it has passed.
    std::chrono::milliseconds left(std::chrono::milliseconds most = kPatience) const
    {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_at - std::chrono::steady_clock::now());
        return std::clamp(rest, std::chrono::milliseconds(0), most);
    }

private:
    std::chrono::steady_clock::time_point m_at;
};

// Asks `done` until it says yes, true then; false when the deadline passes
// first. `done` may itself wait a little (for an event, a redraw) up to
// what is left of the deadline.
template <class Done>
bool waitUntil(Done&& done, const Deadline& deadline = Deadline())
{
    while (!done()) {
        if (deadline.passed())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The same for a `done` that always waits by itself until there may be
// news (an event arrives, the window is redrawn) or the deadline passes: it
// is asked again at once, without the pause above, which in a loop of
// thousands of steps would be most of the time they take.
template <class Done>
bool waitUntilBlocking(Done&& done, const Deadline& deadline = Deadline())
{
    while (!done()) {
        if (deadline.passed())
            return false;
    }
    return true;
}

// A one-shot signal between threads.
class Signal {
public:
    void raise() { m_sem.release(); }
    bool wait() { return m_sem.try_acquire_for(kPatience); }

private:
    std::binary_semaphore m_sem { 0 };
};

// Runs work(0) .. work(n - 1) on n threads that all start at one moment (as
// desks started together), and returns once every one has ended.
template <class Work>
void atOnce(int n, Work&& work)
{
    std::latch start(n);
    std::vector<std::thread> threads;
    threads.reserve(n);
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            work(i);
        });
    }
    for (auto& thread : threads)
        thread.join();
}

}
