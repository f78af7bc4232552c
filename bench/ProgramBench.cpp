// The whole program, as a person starts it, beside a bare Qt program:
//   WholeProgram   qurvo-host started (exec), logged in as admin from a
//                  password file, until the tree window is painted, then
//                  asked to quit, until the process has exited
//                              vs  bench_bare_program (BareProgram.cpp): a
//                                  frame and a like tree window, painted,
//                                  asked to quit, exited
// Both run on Qt's offscreen platform (unless another is named) with the
// first-paint probe preloaded (FirstPaintProbe.cpp), which says when the
// first tree was painted, ends the program's loop and adds up the time the
// program spent in the password check. Each iteration runs both, in turn
// first (alternating A/B runs); each side's figure is its median run: exec →
// exit less that check, and as counters the same whole (with_check_ms), the
// check alone (check_ms), exec → painted (painted_ms, less the check) and
// painted → exit (exit_ms). The host runs on a database and settings of its
// own in a temporary folder, made by one untimed run first.

#include "Alternate.h"
#include "RatioReporter.h"
#include "ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kTimeoutMs = 60000;

int64_t monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct RunResult {
    bool ok = false;
    std::string error;
    int64_t execNs = 0;  // just before the spawn
    int64_t paintNs = 0; // the probe: first tree painted
    int64_t checkNs = 0; // the probe: time in the password check
    int64_t exitNs = 0;  // the process reaped
};

std::vector<std::string> environment(const std::string& probeOut)
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    const auto& dir = bench::scratchFolder();
    env.erase("QURVO_TRACE");
    if (env["QT_QPA_PLATFORM"].empty())
        env["QT_QPA_PLATFORM"] = "offscreen";
    env["XDG_CONFIG_HOME"] = (dir / "config").string();
    env["XDG_DATA_HOME"] = (dir / "data").string();
    env["QURVO_PROBE_OUT"] = probeOut;
    std::string preload = QURVO_PAINT_PROBE;
    if (!env["LD_PRELOAD"].empty())
        preload += ":" + env["LD_PRELOAD"];
    env["LD_PRELOAD"] = preload;
    std::vector<std::string> out;
    for (const auto& [k, v] : env)
        out.push_back(k + "=" + v);
    return out;
}

// Runs `argv` to its end with the probe; its output goes nowhere.
RunResult runProgram(const std::vector<std::string>& args)
{
    RunResult r;
    const std::string probeOut = (bench::scratchFolder() / "probe.txt").string();
    std::filesystem::remove(probeOut);
    std::vector<std::string> env = environment(probeOut);
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    r.execNs = monotonicNs();
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.error = std::string("cannot start ") + args[0] + ": " + std::strerror(rc);
        return r;
    }
    // Waits on a pidfd, so that the end is seen at once and a hung program
    // is ended after a generous deadline.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p { pidfd, POLLIN, 0 };
        if (poll(&p, 1, kTimeoutMs) == 0)
            kill(pid, SIGKILL);
        close(pidfd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitNs = monotonicNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = args[0] + " did not exit cleanly (status " + std::to_string(status) + ")";
        return r;
    }
    std::ifstream in(probeOut);
    long long paint = 0, check = 0;
    std::string line;
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "paint_ns=%lld check_ns=%lld", &paint, &check) != 2) {
        r.error = args[0] + " ended without painting a tree";
        return r;
    }
    r.paintNs = paint;
    r.checkNs = check;
    r.ok = true;
    return r;
}

std::vector<std::string> hostArgs()
{
    const auto& dir = bench::scratchFolder();
    return { QURVO_HOST_PATH, "--db", (dir / "qurvo.db").string(), "--demo", "--user", "admin", "--password-file",
        (dir / "demo-passwords.txt").string() };
}

// The medians of one side's runs, as the counters "<side>_us" (exec to exit
// less the check) and "<side>_<figure>_ms".
void report(benchmark::State& state, const std::string& side, const std::vector<RunResult>& runs)
{
    std::vector<double> total, withCheck, check, painted, exit;
    for (const auto& r : runs) {
        withCheck.push_back(static_cast<double>(r.exitNs - r.execNs) / 1e6);
        check.push_back(static_cast<double>(r.checkNs) / 1e6);
        total.push_back(withCheck.back() - check.back());
        painted.push_back(static_cast<double>(r.paintNs - r.execNs - r.checkNs) / 1e6);
        exit.push_back(static_cast<double>(r.exitNs - r.paintNs) / 1e6);
    }
    state.counters[side + "_us"] = bench::spreadOf(total).median * 1e3;
    state.counters[side + "_with_check_ms"] = bench::spreadOf(withCheck).median;
    state.counters[side + "_check_ms"] = bench::spreadOf(check).median;
    state.counters[side + "_painted_ms"] = bench::spreadOf(painted).median;
    state.counters[side + "_exit_ms"] = bench::spreadOf(exit).median;
}

// Alternating A/B runs: each iteration starts the host and the bare
// program once, in turn first.
void WholeProgram(benchmark::State& state)
{
    if (bench::scratchFolder().empty()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    // The first start makes the database and its demo users (three hashes):
    // once, untimed, and the bare program's first start likewise.
    static const RunResult firstOurs = runProgram(hostArgs());
    static const RunResult firstPeer = runProgram({ QURVO_BARE_PROGRAM });
    for (const RunResult* first : { &firstOurs, &firstPeer }) {
        if (!first->ok) {
            state.SkipWithError(first->error.c_str());
            return;
        }
    }
    std::vector<RunResult> ours, peer;
    std::string failure;
    auto sample = [&failure](std::vector<RunResult>& into, const std::vector<std::string>& args) {
        RunResult r = runProgram(args);
        if (!r.ok) {
            failure = r.error;
            return -1.0;
        }
        into.push_back(r);
        return static_cast<double>(r.exitNs - r.execNs) / 1e9;
    };
    bench::alternate(
        state, [&] { return sample(ours, hostArgs()); }, [&] { return sample(peer, { QURVO_BARE_PROGRAM }); },
        &failure);
    if (state.error_occurred())
        return;
    // Over alternate()'s medians: each side less its password check.
    report(state, "ours", ours);
    report(state, "peer", peer);
}
BENCHMARK(WholeProgram)->Name("WholeProgram/ab")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}
