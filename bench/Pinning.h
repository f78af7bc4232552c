#pragma once

// Pins the calling thread to one of the CPUs the process may run on, so that
// a hand-off between two threads always crosses between the same two cores:
// left to the scheduler, two threads sometimes share a core and sometimes
// not, and a round trip takes a few microseconds or tens of them by chance,
// which no number of repetitions averages away. ours and the peer are pinned
// alike.

#include <sched.h>

namespace bench {

class PinnedThread {
public:
    // The `index`-th allowed CPU (wrapping round); nothing when the process
    // may run on one CPU only.
    explicit PinnedThread(int index)
    {
        if (sched_getaffinity(0, sizeof m_saved, &m_saved) != 0 || CPU_COUNT(&m_saved) < 2)
            return;
        int wanted = index % CPU_COUNT(&m_saved);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &m_saved) || wanted-- != 0)
                continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
            break;
        }
    }
    ~PinnedThread()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_saved, &m_saved);
    }
    PinnedThread(const PinnedThread&) = delete;
    PinnedThread& operator=(const PinnedThread&) = delete;

private:
    cpu_set_t m_saved {};
    bool m_pinned = false;
};

}
