#pragma once

// Pins a thread to one of the CPUs the process may run on, so that a
// hand-off between two threads always crosses between the same two cores:
// left to the scheduler, two threads sometimes share a core and sometimes
// not, and a round trip takes a few microseconds or tens of them by chance,
// which no number of repetitions averages away. ours and the peer are pinned
// alike.

#include <sched.h>

namespace bench {

// Pins the calling thread to the `index`-th allowed CPU (wrapping round);
// does nothing, and says so, when the process may run on one CPU only.
inline bool pinCallingThread(int index)
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return false;
    int wanted = index % CPU_COUNT(&allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed) || wanted-- != 0)
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }
    return false;
}

// Pinned for a scope; the thread's former CPUs come back at its end.
class PinnedThread {
public:
    explicit PinnedThread(int index)
    {
        m_saved = sched_getaffinity(0, sizeof m_mask, &m_mask) == 0 && pinCallingThread(index);
    }
    ~PinnedThread()
    {
        if (m_saved)
            sched_setaffinity(0, sizeof m_mask, &m_mask);
    }
    PinnedThread(const PinnedThread&) = delete;
    PinnedThread& operator=(const PinnedThread&) = delete;

private:
    cpu_set_t m_mask {};
    bool m_saved = false;
};

}
