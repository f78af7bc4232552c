// Many desks on one server, each a process of its own (Desk.cpp): a
// bounded load run beside a raw peer.
//
//     bench_desks [ROUNDS [PAUSE_MS [N ...]]]   (default 10 rounds, 500 ms, N = 1 10 50 200)
//
// A private PostgreSQL server on 127.0.0.1 with fsync on
// (tests/support/PgServer), with the office's two roles: the owner, which
// makes the tables, the demo users and one user per desk (of the rights of
// "consultas", and WAM045 to define windows), and the desks' role, with
// which every desk connects (scram-sha-256, both passwords in a libpq
// password file). For each N, N desk processes of ours (a real session
// each), then N of the peer (raw libpq over a held connection), each in two
// passes of ROUNDS rounds PAUSE_MS apart: tree openings alone; then an
// opening and an audited save of a control answer per round, with a log-off,
// a refused login and a login again at one round of each desk's own (the
// desks' rounds spread, so that a few hash a password at a time). Printed
// per N and side and pass: the p50 and p99 of a tree opening, the server's
// CPU-seconds per 1,000 rounds (the postmaster and every backend, ended
// ones included, over the pass alone), the connections per desk, the
// errors and the answers lost (both must be 0); then, counted on the
// server, the audit trail's records of the pass's saves (exactly one per
// change) and the login history's records of the desks' attempts (exactly
// one per attempt); then the ratios of the goals. Exits 1 on any error, an
// answer lost or a count that is not exact.

#include "ScratchFolder.h"

#include "support/PgServer.h"

#include "dolki/Accounts.h"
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
    bool half = false;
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

// One pass of every desk of a side.
struct Pass {
    std::vector<double> openings; // microseconds
    double serverCpu = 0;         // seconds
    double seconds = 0;
};

struct Outcome {
    Pass alone;  // openings alone
    Pass saving; // an opening and a save per round, and a log-off and log-in
    std::vector<std::string> errors;
    long saves = 0;         // answers the desks were told were saved
    long attempts = 0;      // login attempts the desks made
    double connections = 0; // per desk, while they run
    long lost = 0;          // answers saved and not found as saved
    long records = 0;       // the trail's records of the saves
    long logins = 0;        // the history's records of the side's desks, all runs so far
    long attemptsSoFar = 0; // the attempts of the side's desks, all runs so far
};

// Reads what the children say until `enough` holds, or all have ended.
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
                c.ready = c.half = c.done = true;
                continue;
            }
            c.pending.append(buffer, static_cast<std::size_t>(n));
            for (auto at = c.pending.find('\n'); at != std::string::npos; at = c.pending.find('\n')) {
                const std::string line = c.pending.substr(0, at);
                c.pending.erase(0, at + 1);
                if (line == "ready")
                    c.ready = true;
                else if (line == "half")
                    c.half = true;
                else if (line == "done")
                    c.done = true;
                else if (line == "s")
                    ++outcome.saves;
                else if (line == "l")
                    ++outcome.attempts;
                else if (line.starts_with("t "))
                    (c.half ? outcome.saving : outcome.alone).openings.push_back(std::atof(line.c_str() + 2));
                else if (line.starts_with("e "))
                    outcome.errors.push_back(line.substr(2));
            }
        }
    }
}

template <class Flag>
bool all(const std::vector<Child>& children, Flag flag)
{
    return std::all_of(children.begin(), children.end(), [&](const Child& c) { return c.*flag; });
}

struct Run {
    std::string program;
    std::string conninfo; // the desks' role's
    std::string password; // of every desk's user
    int rounds = 0;
    int pause = 0;
    testsupport::PgServer* server = nullptr;
    std::string dbname;
    pid_t postmaster = 0;
};

// The name of each side's desk `desk`, and the procedure whose answers a
// side's desks save in a run of N.
std::string deskName(const std::string& side, int desk)
{
    char name[16];
    std::snprintf(name, sizeof name, "%s%03d", side == "ours" ? "desk" : "par", desk);
    return name;
}
// Upper-cased, as DOLKI keys a procedure.
std::string procedureOf(const std::string& side, int n)
{
    return std::string(side == "ours" ? "CARGA:NUESTRO" : "CARGA:PAR") + std::to_string(n);
}

Outcome runDesks(const Run& run, const std::string& side, int desks)
{
    Outcome outcome;
    std::vector<Child> children;
    for (int d = 1; d <= desks; ++d) {
        children.push_back(spawnDesk(run.program,
            { side, run.conninfo, deskName(side, d), std::to_string(run.rounds), std::to_string(run.pause),
                procedureOf(side, desks), std::to_string(d % run.rounds) },
            run.password));
        // Argon2id takes 64 MiB a check: a few logins at a time.
        if (d % 4 == 0)
            readUntil(children, outcome, [&] { return all(children, &Child::ready); });
    }
    readUntil(children, outcome, [&] { return all(children, &Child::ready); });
    auto pass = [&](Pass& p, bool Child::*until) {
        const double cpuBefore = serverSeconds(run.postmaster);
        const auto start = Clock::now();
        for (auto& c : children)
            (void)!::write(c.in, "go\n", 3);
        readUntil(children, outcome, [&] { return all(children, until); });
        p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        p.serverCpu = serverSeconds(run.postmaster) - cpuBefore;
    };
    pass(outcome.alone, &Child::half);
    // Every desk holds its connections between the passes.
    const std::string application = side == "ours" ? "qurvo" : "peer";
    outcome.connections = std::atof(run.server
                                        ->value(run.dbname,
                                            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                                            " AND application_name = '"
                                                + application + "'")
                                        .c_str())
        / desks;
    pass(outcome.saving, &Child::done);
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
            outcome.errors.push_back("a desk exited " + std::to_string(status));
    }
    // Counted on the server, as its owner: every answer as it was saved, one
    // record per change, one history record per attempt.
    const std::string procedure = procedureOf(side, desks);
    outcome.lost = static_cast<long>(desks) * run.rounds
        - std::atol(run.server
                        ->value(run.dbname,
                            "SELECT count(*) FROM dolki_control_answers WHERE proc = '" + procedure
                                + "' AND answer = CASE WHEN (length(split_part(control, '_', 1)) - 1"
                                  " + split_part(control, '_', 2)::int) % 2 = 1 THEN '1D' ELSE '2 ' END")
                        .c_str());
    outcome.records = std::atol(run.server
                                    ->value(run.dbname,
                                        "SELECT count(*) FROM dolki_audit WHERE action = 'respuesta.guardar'"
                                        " AND proc = '"
                                            + procedure + "'")
                                    .c_str());
    outcome.logins = std::atol(
        run.server
            ->value(run.dbname,
                "SELECT count(*) FROM dolki_logins WHERE name LIKE '" + deskName(side, 0).substr(0, 3) + "%'")
            .c_str());
    return outcome;
}

double perThousand(const Pass& p) { return p.openings.empty() ? 0 : p.serverCpu * 1000.0 / p.openings.size(); }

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
    if (rounds < 1 || pause < 0 || most < 1 || most > 999) {
        std::fprintf(stderr, "usage: %s [ROUNDS [PAUSE_MS [N ...]]]  (N at most 999)\n", argv[0]);
        return 2;
    }
    const auto begun = Clock::now();
    testsupport::PgServer server(
        { .listen = testsupport::PgServer::Listen::Loopback, .maxConnections = 2 * most + 20, .fsync = true });
    if (!server.running()) {
        std::fprintf(stderr, "no server: %s\n", server.error().c_str());
        return 1;
    }
    // The office's two roles, each with its password in libpq's password file.
    const std::string secret = std::to_string(::getpid()) + "-" + std::to_string(begun.time_since_epoch().count());
    const std::string ownerPassword = "propietario-" + secret, deskPassword = "puesto-" + secret;
    const std::string name = server.newDatabase("qurvo_propietario", ownerPassword);
    if (name.empty() || bench::scratchFolder().empty()) {
        std::fprintf(stderr, "no database: %s\n", server.error().c_str());
        return 1;
    }
    if (const std::string made = server.sql("postgres",
            "CREATE ROLE qurvo_puesto LOGIN PASSWORD '" + deskPassword + "'; REVOKE CONNECT ON DATABASE " + name
                + " FROM PUBLIC; GRANT CONNECT ON DATABASE " + name + " TO qurvo_puesto");
        !made.empty()) {
        std::fprintf(stderr, "no desks' role: %s\n", made.c_str());
        return 1;
    }
    const std::string passFile = (bench::scratchFolder() / "pgpass").string();
    {
        std::ofstream out(passFile);
        for (const auto& [role, password] :
            { std::pair { "qurvo_propietario", ownerPassword }, std::pair { "qurvo_puesto", deskPassword } })
            out << "127.0.0.1:" << server.port() << ":" << name << ":" << role << ":" << password << "\n";
    }
    ::chmod(passFile.c_str(), 0600);
    ::setenv("PGPASSFILE", passFile.c_str(), 1);
    ::setenv("XDG_DATA_HOME", bench::scratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", bench::scratchFolder().c_str(), 1);
    // The owner makes the tables and the demo users.
    raxo::setDatabasePath(server.conninfo(name, "qurvo_propietario", true));
    auto seeded = dolki::ensureDemoData();
    if (!seeded) {
        std::fprintf(stderr, "no demo data: %s\n", seeded.error().message.c_str());
        return 1;
    }
    // A refusal waits a second on purpose: not in a load run of bounded time.
    if (auto set = dolki::changeSetting(dolki::Actor::program(), "rechazo_espera_ms", "0"); !set) {
        std::fprintf(stderr, "no setting: %s\n", set.error().message.c_str());
        return 1;
    }
    // One user per desk of each side, of the group and rights of "consultas"
    // with one password (its hash copied: a check costs the same), and the
    // right to define windows (WAM045) of its own.
    std::string password;
    {
        std::ifstream in(*seeded);
        std::string user, text;
        while (in >> user >> text) {
            if (user == "consultas")
                password = text;
        }
    }
    for (const std::string prefix : { "desk", "par" }) {
        const std::string copies = "SELECT '" + prefix + "' || lpad(g::text, 3, '0') AS name FROM generate_series(1, "
            + std::to_string(most) + ") g";
        const std::string made = server.sql(name,
            "INSERT INTO dolki_users SELECT (jsonb_populate_record(u, jsonb_build_object('name', c.name))).* FROM"
            " dolki_users u, ("
                + copies
                + ") c WHERE u.name = 'consultas';"
                  "INSERT INTO dolki_procedure_rights SELECT (jsonb_populate_record(r, jsonb_build_object('user_name',"
                  " c.name))).* FROM dolki_procedure_rights r, ("
                + copies
                + ") c WHERE r.user_name = 'consultas';"
                  "INSERT INTO dolki_procedure_rights (user_name, app, proc, allowed) SELECT c.name, 'SISDOC', "
                  "'WAM045',"
                  " 1 FROM ("
                + copies + ") c;");
        if (!made.empty() || password.empty()) {
            std::fprintf(stderr, "no desk users: %s\n", made.c_str());
            return 1;
        }
    }
    raxo::setDatabasePath({});
    // This process's own connections are not the desks'.
    database::pool().clear();
    Run run;
    run.program = (std::filesystem::path(argv[0]).parent_path() / "bench_desk").string();
    run.conninfo = server.conninfo(name, "qurvo_puesto", true);
    run.password = password;
    run.rounds = rounds;
    run.pause = pause;
    run.server = &server;
    run.dbname = name;
    {
        std::ifstream pidFile(server.folder() + "/data/postmaster.pid");
        pidFile >> run.postmaster;
    }

    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    std::printf("desks as processes on %d cores (the server's too), TCP 127.0.0.1, scram-sha-256, fsync on, the"
                " desks' role; %d rounds a pass, %d ms apart\n",
        usable, rounds, pause);
    std::printf("%-5s %5s %-7s %9s %9s %12s %12s %9s %7s %5s %9s %9s\n", "side", "N", "pass", "p50 ms", "p99 ms",
        "CPU-s/1000", "rounds/s/core", "conn/desk", "errors", "lost", "records", "logins");
    std::map<std::pair<std::string, int>, Outcome> outcomes;
    std::map<std::string, long> attempts; // by side, over every run
    long failures = 0;
    for (int n : sizes) {
        for (const std::string side : { "ours", "peer" }) {
            Outcome o = runDesks(run, side, n);
            attempts[side] += o.attempts;
            o.attemptsSoFar = attempts[side];
            for (const auto* p : { &o.alone, &o.saving }) {
                const bool alone = p == &o.alone;
                std::printf("%-5s %5d %-7s %9.2f %9.2f %12.3f %12.0f %9.2f %7zu %5ld %9s %9s\n", side.c_str(), n,
                    alone ? "alone" : "saving", percentile(p->openings, 0.5) / 1000,
                    percentile(p->openings, 0.99) / 1000, perThousand(*p),
                    perThousand(*p) > 0 ? 1000.0 / perThousand(*p) : 0, o.connections, alone ? 0 : o.errors.size(),
                    alone ? 0 : o.lost,
                    alone ? "" : (std::to_string(o.records) + "/" + std::to_string(o.saves)).c_str(),
                    alone ? "" : (std::to_string(o.logins) + "/" + std::to_string(attempts[side])).c_str());
            }
            for (std::size_t i = 0; i < std::min<std::size_t>(o.errors.size(), 3); ++i)
                std::fprintf(stderr, "error: %s\n", o.errors[i].c_str());
            // Exact: every save acknowledged, each with one record; every
            // attempt of the side's desks, each with one history record.
            const long expectedSaves = static_cast<long>(n) * rounds;
            const bool exact = o.saves == expectedSaves && o.records == o.saves && o.logins == attempts[side];
            if (!exact)
                std::fprintf(stderr,
                    "error: %s at %d desks: %ld saves of %ld, %ld records, %ld logins of %ld attempts\n", side.c_str(),
                    n, o.saves, expectedSaves, o.records, o.logins, attempts[side]);
            failures += static_cast<long>(o.errors.size()) + o.lost + (exact ? 0 : 1);
            outcomes[{ side, n }] = std::move(o);
        }
    }
    // The goals' figures, and the table for the README when asked for.
    auto p99 = [&](const std::string& side, int n, Pass Outcome::*pass) {
        return percentile((outcomes[{ side, n }].*pass).openings, 0.99);
    };
    auto p50 = [&](const std::string& side, int n, Pass Outcome::*pass) {
        return percentile((outcomes[{ side, n }].*pass).openings, 0.5);
    };
    auto cpu = [&](const std::string& side, int n, Pass Outcome::*pass) {
        return perThousand(outcomes[{ side, n }].*pass);
    };
    const int fewest = *std::min_element(sizes.begin(), sizes.end());
    std::vector<std::string> rows;
    char line[768];
    for (int n : sizes) {
        for (auto [pass, what] : { std::pair { &Outcome::alone, "tree openings alone" },
                 std::pair { &Outcome::saving, "an opening and an audited save a round, logging off and in" } }) {
            std::snprintf(line, sizeof line,
                "| %d desk%s, %s: opening p50 / p99 | %.2f / %.2f ms | %.2f / %.2f ms | %.2f (p99) |", n,
                n == 1 ? "" : "s", what, p50("ours", n, pass) / 1000, p99("ours", n, pass) / 1000,
                p50("peer", n, pass) / 1000, p99("peer", n, pass) / 1000,
                p99("peer", n, pass) > 0 ? p99("ours", n, pass) / p99("peer", n, pass) : 0);
            rows.push_back(line);
            std::snprintf(line, sizeof line,
                "| %d desk%s, %s: server CPU-s per 1,000 rounds (rounds/s per server core) | %.3f (%.0f) | %.3f (%.0f)"
                " | %.2f |",
                n, n == 1 ? "" : "s", what, cpu("ours", n, pass),
                cpu("ours", n, pass) > 0 ? 1000 / cpu("ours", n, pass) : 0, cpu("peer", n, pass),
                cpu("peer", n, pass) > 0 ? 1000 / cpu("peer", n, pass) : 0,
                cpu("peer", n, pass) > 0 ? cpu("ours", n, pass) / cpu("peer", n, pass) : 0);
            rows.push_back(line);
        }
        const Outcome& o = outcomes[{ "ours", n }];
        const Outcome& p = outcomes[{ "peer", n }];
        std::snprintf(line, sizeof line,
            "| %d desk%s: connections per desk; errors; answers lost; trail records / saves; history records /"
            " attempts so far | %.2f; %zu; %ld; %ld / %ld; %ld / %ld | %.2f; %zu; %ld; %ld / %ld; %ld / %ld | |",
            n, n == 1 ? "" : "s", o.connections, o.errors.size(), o.lost, o.records, o.saves, o.logins, o.attemptsSoFar,
            p.connections, p.errors.size(), p.lost, p.records, p.saves, p.logins, p.attemptsSoFar);
        rows.push_back(line);
    }
    std::snprintf(line, sizeof line,
        "| p99 at %d desks vs p99 at %d desk%s, openings alone | %.2f ms / %.2f ms | %.2f ms / %.2f ms | %.2f (peer"
        " %.2f) |",
        most, fewest, fewest == 1 ? "" : "s", p99("ours", most, &Outcome::alone) / 1000,
        p99("ours", fewest, &Outcome::alone) / 1000, p99("peer", most, &Outcome::alone) / 1000,
        p99("peer", fewest, &Outcome::alone) / 1000,
        p99("ours", fewest, &Outcome::alone) > 0
            ? p99("ours", most, &Outcome::alone) / p99("ours", fewest, &Outcome::alone)
            : 0,
        p99("peer", fewest, &Outcome::alone) > 0
            ? p99("peer", most, &Outcome::alone) / p99("peer", fewest, &Outcome::alone)
            : 0);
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
