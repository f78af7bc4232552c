/*
 * Keeps the configured wait limits and a list of the waits in progress, both behind one mutex. A
 * WaitInProgress is listed for as long as it lives, and giveUpWaits() writes to the descriptor of
 * each listed wait. Its destructor takes the same mutex, so a wait cannot disappear while it is
 * being signalled.
 */
#include "ServerWaits.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace database {

namespace {

constexpr std::chrono::milliseconds kAnswerMargin { 2000 };

std::mutex g_mutex;
ServerWaits g_waits;
std::vector<WaitInProgress*> g_inProgress;

}

void setServerWaits(ServerWaits waits)
{
    std::lock_guard lock(g_mutex);
    g_waits = waits;
}

ServerWaits serverWaits()
{
    std::lock_guard lock(g_mutex);
    return g_waits;
}

std::chrono::milliseconds answerWait(std::chrono::milliseconds statement)
{
    // Zero or less takes the configured limit: with 15000 ms set, the result is 17000 ms.
    if (statement <= std::chrono::milliseconds::zero())
        statement = serverWaits().statement;
    return statement + kAnswerMargin;
}

void giveUpWaits()
{
    std::lock_guard lock(g_mutex);
    for (WaitInProgress* wait : g_inProgress) {
        if (wait->m_givenUp)
            continue;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wait->m_fd, &one, sizeof one);
        wait->m_givenUp = true;
    }
}

WaitInProgress::WaitInProgress(int fd)
    : m_fd(fd)
{
    std::lock_guard lock(g_mutex);
    g_inProgress.push_back(this);
}

WaitInProgress::~WaitInProgress()
{
    std::lock_guard lock(g_mutex);
    std::erase(g_inProgress, this);
    if (m_givenUp) {
        // Read back, so that the waiter's next wait starts clear.
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t drained = ::read(m_fd, &count, sizeof count);
    }
}

}
