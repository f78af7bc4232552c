// Many desks on one server, each a process of its own (Desk.cpp): a
// bounded load run beside a raw peer.
//
//     bench_desks [ROUNDS [PAUSE_MS [N ...]]]   (default 10 rounds, 500 ms, N = 1 10 50 200)
//
// A private PostgreSQL server on 127.0.0.1 with fsync on
// (tests/support/PgServer), one database owned by a role that logs in with
// scram-sha-256, its password in a libpq password file. For each N, N desk
// processes of ours (a real session each: LOGIN, then tree openings with
// the launcher's TreeApp, its data file's connection included), then N of
// the peer (raw libpq, the same questions over a held connection), each
// opening ROUNDS trees with PAUSE_MS between them and saving a control
// answer after each. Printed per N and side: the p50 and p99 of a tree
// opening, the server's CPU-seconds per 1,000 openings (the postmaster and
// every backend, ended ones included, over the rounds alone), the
// connections per desk while they run, the errors and the answers lost
// (both must be 0); then the ratios of the goals. Exits 1 on any error or
// answer lost.

#include "ScratchFolder.h"

#include "support/PgServer.h"

#include "dolki/DolkiAdmin.h"
#include "classlib/ConnectionPool.h"
#include "raxo/Raxo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string deskName(int desk)
{
    char name[16];
    std::snprintf(name, sizeof name, "desk%03d", desk);
    return name;
}

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(at, samples.size() - 1)];
}

// The CPU-seconds of the server's processes that live now: the postmaster
// and its children (the backends), each to the nanosecond (schedstat).
// The desks keep their connections from before the rounds to after them.
double serverSeconds(pid_t postmaster)
{
    auto parentOf = [](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            return -1;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        int parent = -1;
        rest >> state >> parent;
        return parent;
    };
    auto ran = [](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
        double ns = 0;
        in >> ns;
        return ns / 1e9;
    };
    double total = ran(postmaster);
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid > 0 && pid != postmaster && parentOf(pid) == postmaster)
                total += ran(pid);
        }
        ::closedir(proc);
    }
    return total;
}

struct Child {
    pid_t pid = -1;
    int in = -1;  // its stdin
    int out = -1; // its stdout
    std::string pending;
    bool ready = false;
    bool done = false;
};

Child spawnDesk(const std::string& program, const std::vector<std::string>& args, const std::string& password)
{
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return {};
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    child.in = toChild[1];
    child.out = fromChild[0];
    const std::string line = password + "\n";
    (void)!::write(child.in, line.data(), line.size());
    return child;
}

struct Outcome {
    std::vector<double> openings; // microseconds
    std::vector<std::string> errors;
    double serverCpu = 0;   // seconds, over the rounds
    double connections = 0; // per desk, while they run
    double seconds = 0;     // of the rounds
    long lost = 0;          // answers saved and not found as saved
};

// Reads what the children say until `enough` holds; false when all ended first.
template <class Enough>
void readUntil(std::vector<Child>& children, Outcome& outcome, Enough&& enough)
{
    while (!enough()) {
        std::vector<pollfd> fds;
        std::vector<Child*> whose;
        for (auto& c : children) {
            if (c.out >= 0) {
                fds.push_back({ c.out, POLLIN, 0 });
                whose.push_back(&c);
            }
        }
        if (fds.empty() || ::poll(fds.data(), fds.size(), 60000) <= 0)
            return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            Child& c = *whose[i];
            char buffer[4096];
            const ssize_t n = ::read(c.out, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(c.out);
                c.out = -1;
                if (!c.done)
                    outcome.errors.push_back("a desk ended before it was done");
                c.done = true;
                continue;
            }
            c.pending.append(buffer, static_cast<std::size_t>(n));
            for (auto at = c.pending.find('\n'); at != std::string::npos; at = c.pending.find('\n')) {
                const std::string line = c.pending.substr(0, at);
                c.pending.erase(0, at + 1);
                if (line == "ready")
                    c.ready = true;
                else if (line == "done")
                    c.done = true;
                else if (line.starts_with("t "))
                    outcome.openings.push_back(std::atof(line.c_str() + 2));
                else if (line.starts_with("e "))
                    outcome.errors.push_back(line.substr(2));
            }
        }
    }
}

Outcome runDesks(const std::string& program, const std::string& side, int desks, int rounds, int pause,
    const std::string& conninfo, const std::string& password, testsupport::PgServer& server, const std::string& dbname,
    pid_t postmaster)
{
    Outcome outcome;
    std::vector<Child> children;
    for (int d = 1; d <= desks; ++d) {
        children.push_back(spawnDesk(
            program, { side, conninfo, deskName(d), std::to_string(rounds), std::to_string(pause) }, password));
        // Argon2id takes 64 MiB a check: a few logins at a time.
        if (side == "ours" && d % 4 == 0)
            readUntil(children, outcome, [&] {
                return std::all_of(children.begin(), children.end(), [](const Child& c) { return c.ready || c.done; });
            });
    }
    readUntil(children, outcome, [&] {
        return std::all_of(children.begin(), children.end(), [](const Child& c) { return c.ready || c.done; });
    });
    const double cpuBefore = serverSeconds(postmaster);
    const auto start = Clock::now();
    for (auto& c : children)
        (void)!::write(c.in, "go\n", 3);
    // The connections once every desk has opened its first tree.
    const std::size_t first = static_cast<std::size_t>(desks);
    readUntil(children, outcome, [&] { return outcome.openings.size() + outcome.errors.size() >= first; });
    const std::string application = side == "ours" ? "qurvo" : "peer";
    outcome.connections = std::atof(server
                                        .value(dbname,
                                            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                                            " AND application_name = '"
                                                + application + "'")
                                        .c_str())
        / desks;
    readUntil(children, outcome,
        [&] { return std::all_of(children.begin(), children.end(), [](const Child& c) { return c.done; }); });
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.serverCpu = serverSeconds(postmaster) - cpuBefore;
    for (auto& c : children) {
        if (c.in >= 0)
            ::close(c.in);
    }
    for (auto& c : children) {
        if (c.out >= 0)
            ::close(c.out);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            outcome.errors.push_back(deskName(0) + " exited " + std::to_string(status));
    }
    return outcome;
}

}

int main(int argc, char** argv)
{
    // A desk that ended early must not end the run when told to go.
    ::signal(SIGPIPE, SIG_IGN);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int pause = argc > 2 ? std::atoi(argv[2]) : 500;
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = { 1, 10, 50, 200 };
    const int most = *std::max_element(sizes.begin(), sizes.end());
    if (rounds < 1 || pause < 0 || most < 1) {
        std::fprintf(stderr, "usage: %s [ROUNDS [PAUSE_MS [N ...]]]\n", argv[0]);
        return 2;
    }
    const std::string program = (std::filesystem::path(argv[0]).parent_path() / "bench_desk").string();
    const auto begun = Clock::now();
    testsupport::PgServer server(
        { .listen = testsupport::PgServer::Listen::Loopback, .maxConnections = 2 * most + 20, .fsync = true });
    if (!server.running()) {
        std::fprintf(stderr, "no server: %s\n", server.error().c_str());
        return 1;
    }
    const std::string password = "desks-" + std::to_string(::getpid()) + "-"
        + std::to_string(begun.time_since_epoch().count());
    const std::string name = server.newDatabase("escritorio", password);
    if (name.empty() || bench::scratchFolder().empty()) {
        std::fprintf(stderr, "no database: %s\n", server.error().c_str());
        return 1;
    }
    const std::string passFile = (bench::scratchFolder() / "pgpass").string();
    {
        std::ofstream out(passFile);
        out << "127.0.0.1:" << server.port() << ":" << name << ":escritorio:" << password << "\n";
    }
    ::chmod(passFile.c_str(), 0600);
    ::setenv("PGPASSFILE", passFile.c_str(), 1);
    ::setenv("XDG_DATA_HOME", bench::scratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", bench::scratchFolder().c_str(), 1);
    const std::string conninfo = server.conninfo(name, "escritorio", true);
    raxo::setDatabasePath(conninfo);
    auto seeded = dolki::ensureDemoData();
    if (!seeded) {
        std::fprintf(stderr, "no demo data: %s\n", seeded.error().message.c_str());
        return 1;
    }
    // One user per desk, of the group and rights of "consultas", with one
    // password: its hash copied (a check costs the same).
    std::string deskPassword;
    {
        std::ifstream in(*seeded);
        std::string user, secret;
        while (in >> user >> secret) {
            if (user == "consultas")
                deskPassword = secret;
        }
    }
    const std::string made = server.sql(name,
        "INSERT INTO dolki_users SELECT (jsonb_populate_record(u, jsonb_build_object('name', 'desk' ||"
        " lpad(g::text, 3, '0')))).* FROM dolki_users u, generate_series(1, "
            + std::to_string(most)
            + ") g WHERE u.name = 'consultas';"
              "INSERT INTO dolki_procedure_rights SELECT (jsonb_populate_record(r, jsonb_build_object('user_name',"
              " 'desk' || lpad(g::text, 3, '0')))).* FROM dolki_procedure_rights r, generate_series(1, "
            + std::to_string(most) + ") g WHERE r.user_name = 'consultas';");
    if (!made.empty() || deskPassword.empty()) {
        std::fprintf(stderr, "no desk users: %s\n", made.c_str());
        return 1;
    }
    raxo::setDatabasePath({});
    // This process's own connections are not the desks'.
    database::pool().clear();
    pid_t postmaster = 0;
    {
        std::ifstream pidFile(server.folder() + "/data/postmaster.pid");
        pidFile >> postmaster;
    }

    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    std::printf("desks as processes on %d cores (the server's too), TCP 127.0.0.1, scram-sha-256, fsync on;"
                " %d openings a desk, %d ms apart\n",
        usable, rounds, pause);
    std::printf("%-5s %5s %10s %10s %14s %12s %12s %7s %6s\n", "side", "N", "p50 ms", "p99 ms", "CPU-s/1000",
        "opens/s/core", "conn/desk", "errors", "lost");
    std::map<std::pair<std::string, int>, Outcome> outcomes;
    long failures = 0;
    for (int n : sizes) {
        for (const std::string side : { "ours", "peer" }) {
            Outcome o = runDesks(program, side, n, rounds, pause, conninfo, deskPassword, server, name, postmaster);
            // Every answer saved is there as it was saved.
            const std::string app = side == "ours" ? "LOAD" : "PEER";
            const std::string kept = server.value(name,
                "SELECT count(*) FROM dolki_control_answers WHERE app = '" + app
                    + "' AND answer = CASE WHEN"
                      " (length(split_part(control, '_', 1)) - 1 + split_part(control, '_', 2)::int) % 2 = 1"
                      " THEN '1D' ELSE '2 ' END");
            const long lost = static_cast<long>(n) * rounds - std::atol(kept.c_str());
            const double perThousand = o.openings.empty() ? 0 : o.serverCpu * 1000.0 / o.openings.size();
            std::printf("%-5s %5d %10.2f %10.2f %14.3f %12.0f %12.2f %7zu %6ld\n", side.c_str(), n,
                percentile(o.openings, 0.5) / 1000, percentile(o.openings, 0.99) / 1000, perThousand,
                perThousand > 0 ? 1000.0 / perThousand : 0, o.connections, o.errors.size(), lost);
            for (std::size_t i = 0; i < std::min<std::size_t>(o.errors.size(), 3); ++i)
                std::fprintf(stderr, "error: %s\n", o.errors[i].c_str());
            failures += static_cast<long>(o.errors.size()) + lost;
            o.lost = lost;
            outcomes[{ side, n }] = std::move(o);
            // The next run starts from an empty set of answers.
            server.sql(name, "DELETE FROM dolki_control_answers WHERE app IN ('LOAD', 'PEER')");
        }
    }
    // The goals' figures, and the table for the README when asked for.
    auto p99 = [&](const std::string& side, int n) { return percentile(outcomes[{ side, n }].openings, 0.99); };
    auto perThousand = [&](const std::string& side, int n) {
        const auto& o = outcomes[{ side, n }];
        return o.openings.empty() ? 0.0 : o.serverCpu * 1000.0 / static_cast<double>(o.openings.size());
    };
    const int fewest = *std::min_element(sizes.begin(), sizes.end());
    std::vector<std::string> rows;
    char line[512];
    for (int n : sizes) {
        std::snprintf(line, sizeof line,
            "| %d desks: tree opening p50 / p99 (ms), ours vs peer | %.2f / %.2f | %.2f / %.2f | %.2f (p99) |", n,
            percentile(outcomes[{ "ours", n }].openings, 0.5) / 1000, p99("ours", n) / 1000,
            percentile(outcomes[{ "peer", n }].openings, 0.5) / 1000, p99("peer", n) / 1000,
            p99("peer", n) > 0 ? p99("ours", n) / p99("peer", n) : 0);
        rows.push_back(line);
        std::snprintf(line, sizeof line,
            "| %d desks: server CPU-s per 1,000 openings (openings/s per server core), ours vs peer | %.3f (%.0f) |"
            " %.3f (%.0f) | %.2f |",
            n, perThousand("ours", n), perThousand("ours", n) > 0 ? 1000 / perThousand("ours", n) : 0,
            perThousand("peer", n), perThousand("peer", n) > 0 ? 1000 / perThousand("peer", n) : 0,
            perThousand("peer", n) > 0 ? perThousand("ours", n) / perThousand("peer", n) : 0);
        rows.push_back(line);
        std::snprintf(line, sizeof line,
            "| %d desks: connections per desk; errors; answers lost | %.2f; %zu; %ld | %.2f; %zu; %ld | |", n,
            outcomes[{ "ours", n }].connections, outcomes[{ "ours", n }].errors.size(), outcomes[{ "ours", n }].lost,
            outcomes[{ "peer", n }].connections, outcomes[{ "peer", n }].errors.size(), outcomes[{ "peer", n }].lost);
        rows.push_back(line);
    }
    std::snprintf(line, sizeof line,
        "| p99 at %d desks vs p99 at %d desk(s) | %.2f ms / %.2f ms | %.2f ms / %.2f ms | %.2f (peer %.2f) |", most,
        fewest, p99("ours", most) / 1000, p99("ours", fewest) / 1000, p99("peer", most) / 1000,
        p99("peer", fewest) / 1000, p99("ours", fewest) > 0 ? p99("ours", most) / p99("ours", fewest) : 0,
        p99("peer", fewest) > 0 ? p99("peer", most) / p99("peer", fewest) : 0);
    rows.push_back(line);
    std::printf("\n| what | ours | peer | ours / peer |\n|---|---|---|---|\n");
    for (const auto& row : rows)
        std::printf("%s\n", row.c_str());
    if (const char* file = std::getenv("QURVO_DESKS_MARKDOWN"); file && *file) {
        std::ofstream out(file, std::ios::trunc);
        out << "| what | ours | peer | ours / peer |\n|---|---|---|---|\n";
        for (const auto& row : rows)
            out << row << "\n";
    }
    std::printf("\nwhole run %.1f s\n", std::chrono::duration<double>(Clock::now() - begun).count());
    return failures == 0 ? 0 : 1;
}
