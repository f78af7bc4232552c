#pragma once

// A program run as a child process whose standard output the test reads
// line by line, with a deadline, and which the test may kill.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace stresstest {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // The next line of its output, nullopt at its end or when the deadline passes.
    std::optional<std::string> readLine(std::chrono::milliseconds deadline);
    void kill(int signal);
    // Waits for it to end; its wait status.
    int wait();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
    bool m_waited = false;
    int m_status = 0;
};

}
