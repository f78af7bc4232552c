// The whole program, as a person starts it, beside a bare Qt program:
//   WholeProgram   qurvo-host started (exec) on a database file until its
//                  login window is painted; the admin's password typed and
//                  "Entrar" clicked, until the tree window is painted; Ctrl+Q,
//                  until the process has exited
//                              vs  bench_bare_program (BareProgram.cpp): the
//                                  same database file opened, a like login
//                                  window, the same Argon2id check on a
//                                  thread of its own, a like frame and tree
//                                  window after the tree's three questions,
//                                  Ctrl+Q, exited
// Both run on Qt's offscreen platform (unless another is named) with the
// probe preloaded (FirstPaintProbe.cpp), which plays the person: it types
// the password, clicks "Entrar" and presses Ctrl+Q as soon as each window
// is painted, and says when. Each iteration runs both, in turn first
// (alternating A/B runs); each side's figure is its median run, exec → exit
// with nothing subtracted, and as counters the three steps: exec → login
// painted (login_ms), "Entrar" → tree painted (enter_ms, the password check
// included on both sides) and Ctrl+Q → exit (exit_ms). The host runs on a
// database and settings of its own in a temporary folder, made by one
// untimed run first that leaves at the login window.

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
    int64_t loginNs = 0; // the probe: login window painted
    int64_t enterNs = 0; // the probe: "Entrar" clicked
    int64_t treeNs = 0;  // the probe: tree window painted
    int64_t quitNs = 0;  // the probe: Ctrl+Q
    int64_t exitNs = 0;  // the process reaped
};

std::vector<std::string> environment(const std::string& probeOut, const std::string& password)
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
    env["QURVO_PROBE_PASSWORD"] = password;
    std::string preload = QURVO_PAINT_PROBE;
    if (!env["LD_PRELOAD"].empty())
        preload += ":" + env["LD_PRELOAD"];
    env["LD_PRELOAD"] = preload;
    std::vector<std::string> out;
    for (const auto& [k, v] : env)
        out.push_back(k + "=" + v);
    return out;
}

// Runs `argv` to its end with the probe typing `password` (none: the login
// window is left); its output goes nowhere. With `timed`, the probe must
// have seen the tree.
RunResult runProgram(const std::vector<std::string>& args, const std::string& password, bool timed = true)
{
    RunResult r;
    const std::string probeOut = (bench::scratchFolder() / "probe.txt").string();
    std::filesystem::remove(probeOut);
    std::vector<std::string> env = environment(probeOut, password);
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
    if (!timed) {
        r.ok = true;
        return r;
    }
    std::ifstream in(probeOut);
    long long login = 0, enter = 0, tree = 0, quit = 0;
    std::string line;
    if (!std::getline(in, line)
        || std::sscanf(
               line.c_str(), "login_ns=%lld enter_ns=%lld tree_ns=%lld quit_ns=%lld", &login, &enter, &tree, &quit)
            != 4
        || login == 0 || enter == 0 || tree == 0 || quit == 0) {
        r.error = args[0] + " ended without showing its login window and its tree";
        return r;
    }
    r.loginNs = login;
    r.enterNs = enter;
    r.treeNs = tree;
    r.quitNs = quit;
    r.ok = true;
    return r;
}

std::string database() { return (bench::scratchFolder() / "qurvo.db").string(); }

// A new database made with the demo users, whose passwords go beside it.
std::vector<std::string> hostArgs() { return { QURVO_HOST_PATH, "--db", database(), "--demo", "--user", "admin" }; }

std::vector<std::string> bareArgs() { return { QURVO_BARE_PROGRAM, database(), "admin" }; }

// The admin's password, from the file the first start wrote beside the database.
std::string adminPassword()
{
    std::ifstream in(bench::scratchFolder() / "demo-passwords.txt");
    std::string user, secret;
    while (in >> user >> secret) {
        if (user == "admin")
            return secret;
    }
    return {};
}

double msBetween(int64_t from, int64_t to) { return static_cast<double>(to - from) / 1e6; }

// The medians of one side's runs, as the counters "<side>_<figure>_ms".
void report(benchmark::State& state, const std::string& side, const std::vector<RunResult>& runs)
{
    std::vector<double> login, enter, exit;
    for (const auto& r : runs) {
        login.push_back(msBetween(r.execNs, r.loginNs));
        enter.push_back(msBetween(r.enterNs, r.treeNs));
        exit.push_back(msBetween(r.quitNs, r.exitNs));
    }
    state.counters[side + "_login_ms"] = bench::spreadOf(login).median;
    state.counters[side + "_enter_ms"] = bench::spreadOf(enter).median;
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
    // The first start makes the database and its demo users (three hashes)
    // and leaves at the login window; then one untimed run of each side.
    static const RunResult first = runProgram(hostArgs(), {}, false);
    static const std::string password = adminPassword();
    static const RunResult warmOurs = runProgram(hostArgs(), password);
    static const RunResult warmPeer = runProgram(bareArgs(), password);
    for (const RunResult* warm : { &first, &warmOurs, &warmPeer }) {
        if (!warm->ok) {
            state.SkipWithError(warm->error.c_str());
            return;
        }
    }
    std::vector<RunResult> ours, peer;
    std::string failure;
    auto sample = [&failure](std::vector<RunResult>& into, const std::vector<std::string>& args) {
        RunResult r = runProgram(args, password);
        if (!r.ok) {
            failure = r.error;
            return -1.0;
        }
        into.push_back(r);
        return static_cast<double>(r.exitNs - r.execNs) / 1e9;
    };
    bench::alternate(
        state, [&] { return sample(ours, hostArgs()); }, [&] { return sample(peer, bareArgs()); }, &failure);
    if (state.error_occurred())
        return;
    report(state, "ours", ours);
    report(state, "peer", peer);
}
BENCHMARK(WholeProgram)->Name("WholeProgram/ab")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}
