// The sanitized build's checkers report every fault, in a file of the
// build's report folder, also from a process whose output nobody reads: a
// probe program makes one fault of each kind, its output discarded, and the
// report must be found under its process number. The test takes the file
// away again, so that the suite's own reports stay the suite's.

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

// The probe's process number and exit status, its output thrown away.
struct ProbeRun {
    pid_t pid = 0;
    int status = 0;
};

ProbeRun runProbe(const std::string& kind)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = QURVO_FAULT_PROBE;
    std::vector<char*> argv { program.data(), const_cast<char*>(kind.c_str()), nullptr };
    char* envp[] = { nullptr };
    ProbeRun run;
    EXPECT_EQ(posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    waitpid(run.pid, &run.status, 0);
    return run;
}

// The text of the report file the process left (any of the checkers'
// prefixes), which is then removed; empty when there is none.
std::string takeReport(pid_t pid)
{
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(QURVO_SANITIZER_REPORTS)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with("." + std::to_string(pid))) {
            text += readBytes(entry.path().string());
            std::filesystem::remove(entry.path());
        }
    }
    return text;
}

struct Case {
    const char* kind;
    const char* report;
};

#if QURVO_SANITIZE_ADDRESS
const Case kCases[] = {
    { "heap-overflow", "ERROR: AddressSanitizer: heap-buffer-overflow" },
    { "signed-overflow", "runtime error: signed integer overflow" },
    { "leak", "ERROR: LeakSanitizer: detected memory leaks" },
};
#else
const Case kCases[] = {
    { "race", "WARNING: ThreadSanitizer: data race" },
};
#endif

TEST(SanitizerReports, EveryKindOfFaultLeavesAReportFileAndAFailingStatus)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        const ProbeRun run = runProbe(c.kind);
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        EXPECT_NE(takeReport(run.pid).find(c.report), std::string::npos);
    }
}

TEST(SanitizerReports, AProbeWithoutAFaultLeavesNone)
{
    const ProbeRun run = runProbe("none");
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 2);
    EXPECT_EQ(takeReport(run.pid), "");
}

}
