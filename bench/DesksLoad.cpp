// Many desks on one server: a bounded load run, not a timed test.
//
//     bench_desks [DESKS [ROUNDS]]        (default 200 desks, 20 rounds)
//
// A private PostgreSQL server on 127.0.0.1 (tests/support/PgServer), one
// database with the demo data and one user per desk. Each desk is a thread
// with a connection of its own (HeldConnection): it logs in (LOGIN, an
// Argon2id check, a few desks at a time so that the run fits a small
// machine's memory), then for each round asks the security questions of one
// tree opening (the menu's thirteen rights in one reading, the two LEERSPR
// and the five LEERSCC of the window's set-up) and saves a control answer
// of its own, and one that every desk saves in turn. At the end every
// answer saved must be there as it was saved. Prints the p50 and p99 of the
// rights check and of a save, the errors and the answers lost; exits 1 when
// either is not 0.

#include "MenuProcedures.h"
#include "ScratchFolder.h"

#include "support/PgServer.h"

#include "dolki/Dolki.h"
#include "dolki/DolkiAdmin.h"
#include "dolki/HeldConnection.h"
#include "dolki/Login.h"
#include "dolki/RightsBatch.h"
#include "raxo/Raxo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <semaphore>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kApp = "SISDOC";
constexpr const char* kTree = "Qurvo:TreeApp";
const char* const kControls[] = { "?Button1", "?loc:find", "?Button7", "?Button4", "?Button8" };
// Argon2id at its interactive limits takes 64 MiB a check.
constexpr std::ptrdiff_t kLoginsAtOnce = 4;

std::string deskName(int desk)
{
    char name[16];
    std::snprintf(name, sizeof name, "desk%03d", desk);
    return name;
}

std::string answerOf(int desk, int round) { return (desk + round) % 2 ? "1D" : "2 "; }

struct Desk {
    std::vector<double> rights; // microseconds of one tree's questions
    std::vector<double> saves;  // microseconds of one save
    std::vector<std::string> errors;
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(at, samples.size() - 1)];
}

// What the desks meet at: every one logged in (or given up), then the rounds.
struct Start {
    std::counting_semaphore<kLoginsAtOnce> logins { kLoginsAtOnce };
    std::latch loggedIn;
    std::latch go { 1 };
    explicit Start(int desks)
        : loggedIn(desks)
    {
    }
};

void runDesk(int number, int rounds, const std::string& password, Start& start, Desk& desk)
{
    const std::string user = deskName(number);
    dolki::HeldConnection held;
    if (!held.status()) {
        desk.errors.push_back(user + ": " + held.status().error().message);
        start.loggedIn.count_down();
        return;
    }
    start.logins.acquire();
    auto login = dolki::LOGIN(user, password);
    start.logins.release();
    if (!login)
        desk.errors.push_back(user + " login: " + login.error().message);
    start.loggedIn.count_down();
    start.go.wait();
    const auto procedures = bench::procedureNames();
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        int allowed = O_VERIFI(user, kApp, kTree);
        std::string flag = LEERSPR(kApp, kTree);
        {
            dolki::RightsBatch batch(user, kApp);
            for (const auto& procedure : procedures)
                allowed += O_VERIFI(user, kApp, procedure);
        }
        flag += LEERSPR(kApp, kTree);
        std::string answers;
        for (const char* control : kControls)
            answers += LEERSCC(kApp, kTree, control, "CON");
        desk.rights.push_back(micros(Clock::now() - start));
        // The consultas' rights: the tree and the five procedures of Consultas.
        if (allowed != 6 || flag != "11" || answers != "1D    1   ")
            desk.errors.push_back(user + " round " + std::to_string(round) + ": rights " + std::to_string(allowed)
                + ", flags \"" + flag + "\", answers \"" + answers + "\"");

        const auto saving = Clock::now();
        auto saved = dolki::setControlAnswer(
            "LOAD", kTree, "?D" + std::to_string(number) + "_" + std::to_string(round), "CON", answerOf(number, round));
        desk.saves.push_back(micros(Clock::now() - saving));
        if (!saved)
            desk.errors.push_back(user + " save: " + saved.error().message);
        auto shared = dolki::setControlAnswer("LOAD", kTree, "?Compartido", "CON", answerOf(number, round));
        if (!shared)
            desk.errors.push_back(user + " shared save: " + shared.error().message);
    }
}

}

int main(int argc, char** argv)
{
    const int desks = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    if (desks < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [DESKS [ROUNDS]]\n", argv[0]);
        return 2;
    }
    const auto begun = Clock::now();
    testsupport::PgServer server({ .listen = testsupport::PgServer::Listen::Loopback, .maxConnections = desks + 20 });
    if (!server.running()) {
        std::fprintf(stderr, "no server: %s\n", server.error().c_str());
        return 1;
    }
    const std::string name = server.newDatabase();
    if (name.empty() || bench::scratchFolder().empty()) {
        std::fprintf(stderr, "no database: %s\n", server.error().c_str());
        return 1;
    }
    ::setenv("XDG_DATA_HOME", bench::scratchFolder().c_str(), 1);
    raxo::setDatabasePath(server.conninfo(name, "qurvo", true));
    auto seeded = dolki::ensureDemoData();
    if (!seeded) {
        std::fprintf(stderr, "no demo data: %s\n", seeded.error().message.c_str());
        return 1;
    }
    // One user per desk, of the group and rights of "consultas", with its
    // password: made once, its hash copied (a check costs the same).
    std::string password;
    {
        std::ifstream in(*seeded);
        std::string user, secret;
        while (in >> user >> secret) {
            if (user == "consultas")
                password = secret;
        }
    }
    const std::string made = server.sql(name,
        "INSERT INTO dolki_users SELECT 'desk' || lpad(g::text, 3, '0'), grp, a_adi, a_mod, a_bor, a_veronly,"
        " password_hash FROM dolki_users, generate_series(1, "
            + std::to_string(desks)
            + ") g WHERE name = 'consultas';"
              "INSERT INTO dolki_procedure_rights SELECT 'desk' || lpad(g::text, 3, '0'), app, proc, allowed"
              " FROM dolki_procedure_rights, generate_series(1, "
            + std::to_string(desks) + ") g WHERE user_name = 'consultas';");
    if (!made.empty() || password.empty()) {
        std::fprintf(stderr, "no desk users: %s\n", made.c_str());
        return 1;
    }

    std::vector<Desk> results(static_cast<std::size_t>(desks));
    Start start(desks);
    std::vector<std::thread> threads;
    const auto started = Clock::now();
    for (int d = 1; d <= desks; ++d)
        threads.emplace_back(runDesk, d, rounds, std::cref(password), std::ref(start),
            std::ref(results[static_cast<std::size_t>(d - 1)]));
    start.loggedIn.wait();
    const std::string connections = server.value(name,
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND application_name = 'qurvo'");
    const auto loggedIn = Clock::now();
    start.go.count_down();
    for (auto& t : threads)
        t.join();
    const auto ended = Clock::now();

    std::vector<double> rights, saves;
    long errors = 0;
    for (const auto& desk : results) {
        rights.insert(rights.end(), desk.rights.begin(), desk.rights.end());
        saves.insert(saves.end(), desk.saves.begin(), desk.saves.end());
        errors += static_cast<long>(desk.errors.size());
        for (std::size_t i = 0; i < std::min<std::size_t>(desk.errors.size(), 3); ++i)
            std::fprintf(stderr, "error: %s\n", desk.errors[i].c_str());
    }

    // Every answer saved is there, as it was saved; the shared one is one
    // of the values saved.
    long lost = 0;
    for (int d = 1; d <= desks; ++d) {
        for (int r = 0; r < rounds; ++r) {
            auto stored = dolki::controlAnswer(
                "LOAD", kTree, "?D" + std::to_string(d) + "_" + std::to_string(r), "CON");
            if (!stored || !*stored || **stored != answerOf(d, r))
                ++lost;
        }
    }
    auto shared = dolki::controlAnswer("LOAD", kTree, "?Compartido", "CON");
    if (!shared || !*shared || (**shared != "1D" && **shared != "2 "))
        ++lost;

    const double seconds = std::chrono::duration<double>(ended - begun).count();
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    std::printf("desks %d, rounds %d, on %d cores (the server's too); connections of the desks at the server: %s "
                "(max_connections %d)\n",
        desks, rounds, usable, connections.c_str(), desks + 20);
    std::printf("logins %d (%td at a time): %.1f s\n", desks, kLoginsAtOnce,
        std::chrono::duration<double>(loggedIn - started).count());
    std::printf("rights check of a tree opening (1 + 13 O_VERIFI in one reading, 2 LEERSPR, 5 LEERSCC): "
                "p50 %.0f us, p99 %.0f us, n %zu\n",
        percentile(rights, 0.5), percentile(rights, 0.99), rights.size());
    std::printf("save of a control answer: p50 %.0f us, p99 %.0f us, n %zu\n", percentile(saves, 0.5),
        percentile(saves, 0.99), saves.size());
    std::printf("rounds: %.1f s; whole run %.1f s\n", std::chrono::duration<double>(ended - loggedIn).count(), seconds);
    std::printf("errors %ld, answers lost %ld\n", errors, lost);

    raxo::setDatabasePath({});
    return errors == 0 && lost == 0 ? 0 : 1;
}
