/*
 * Starts a program with its standard output on a pipe and hands that output over line by line.
 * Bytes read past a newline stay in m_pending for the next call. The exit status is collected once
 * and remembered, so wait can be repeated and kill never signals a process already collected. The
 * destructor kills and collects a child that nobody waited for.
 */
#include "ChildProcess.h"

#include "support/Waiting.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace stresstest {

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 1 survives exec, while both original ends, being close-on-exec, do
    // not reach the program.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        m_pid = -1;
    // The parent must also give up its write end, or the pipe would never report the end of
    // output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_out = pipeFds[0];
}

ChildProcess::~ChildProcess()
{
    if (started() && !m_waited) {
        kill(SIGKILL);
        wait();
    }
    if (m_out >= 0)
        ::close(m_out);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds deadline)
{
    const rttest::Deadline until(deadline);
    for (;;) {
        // Lines already buffered are served even when the deadline has passed.
        if (auto end = m_pending.find('\n'); end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        const auto left = until.left(deadline);
        if (left.count() <= 0 || m_out < 0)
            return std::nullopt;
        pollfd p { m_out, POLLIN, 0 };
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

void ChildProcess::kill(int signal)
{
    if (started() && !m_waited)
        ::kill(m_pid, signal);
}

int ChildProcess::wait()
{
    if (!started())
        return -1;
    if (!m_waited) {
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) { }
        m_waited = true;
    }
    return m_status;
}

}
