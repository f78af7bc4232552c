// One desk of the load run (DesksLoad.cpp), a process of its own:
//
//     bench_desk ours|peer CONNINFO USER ROUNDS PAUSE_MS      (the password on stdin)
//
// ours: a real session on the headless display: the launcher's module
// started as the host starts it, DOLKI's LOGIN (Argon2id), then ROUNDS tree
// openings: QURVO:TREEAPP started on a thread of its own (its rights, flag
// and control answers asked of DOLKI, its data file Relate:VCO opened, the
// menu built) up to its set-up notification, the window closed and its
// thread ended, and a control answer of the desk's own saved.
// peer: raw libpq over one connection it holds, the same three questions
// (the rights, the flag, the controls' answers) with prepared statements,
// asked on a plain thread started for each opening as a tree opens on a
// thread of its own, and the same save.
// Both connect over TCP with the password of libpq's password file. The
// desk says "ready" once logged in, waits for "go", sleeps PAUSE_MS after
// each opening, prints "t MICROSECONDS" per opening and "e TEXT" per error,
// and "done" at the end, then waits for its stdin to close. Each desk of
// ours opens one tree before it says "ready": the session's first, which
// makes its data file's connection.

#include "module/ModuleServices.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

#include "classlib/ErrorClass.h"
#include "dolki/Dolki.h"
#include "dolki/DolkiAdmin.h"
#include "dolki/Login.h"
#include "raxo/Raxo.h"
#include "runtime/Event.h"
#include "runtime/EventQueue.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Thread.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kApp = "SISDOC";

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool waitForGo()
{
    say("ready");
    std::string line;
    return static_cast<bool>(std::getline(std::cin, line)) && line == "go";
}

// The server's figures are read while every desk still holds its connections.
void waitForQuit()
{
    std::string line;
    std::getline(std::cin, line);
}

std::string answerOf(const std::string& user, int round) { return (user.size() + round) % 2 ? "1D" : "2 "; }

// Waits for thread 1's next event that `wanted` takes; false after ten seconds.
template <class Wanted>
bool waitForEvent(Wanted&& wanted)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        auto e = rt::waitEvent(std::chrono::milliseconds(100));
        if (e && wanted(*e))
            return true;
    }
    return false;
}

int ours(const std::string& conninfo, const std::string& user, const std::string& password, int rounds, int pause)
{
    raxo::setDatabasePath(conninfo);
    rt::HeadlessDisplay display;
    rt::setDisplay(&display);
    rt::notifyThreadEnds();
    qurvo::setModuleResources(qurvo::launcherResources());
    qurvo::StartupHook();
    qurvo::OwnErrors().setSilent(true);
    auto login = dolki::LOGIN(user, password);
    if (!login) {
        say("e login: " + login.error().message);
        return 1;
    }
    WAM::Aplicacion.set(kApp);
    WAM::Proceso.set("");
    WAM::OcultaArbol.set("0");
    GLO::Boton.set(std::string(100, ' '));
    // Round -1, before "ready": the first tree of the session, which makes
    // the data file's connection.
    for (int round = -1; round < rounds; ++round) {
        if (round == 0 && !waitForGo())
            return 1;
        const auto start = Clock::now();
        const long thread = rt::START("QURVO:TREEAPP", TreeApp, 25000);
        const bool setUp = waitForEvent([&](const rt::Event& e) {
            return e.event == rt::EVENT::Notify && e.notifyCode == qurvo::TreeNotify::SetUp && e.notifyThread == thread;
        });
        const double took = micros(Clock::now() - start);
        if (!setUp) {
            say("e round " + std::to_string(round) + ": the tree was not set up");
        } else {
            if (round >= 0)
                say("t " + std::to_string(took));
            display.closeWindow(display.findWindow(qurvo::kTreeStructure));
        }
        if (!waitForEvent([&](const rt::Event& e) { return e.event == rt::EVENT::ThreadEnded && e.param == thread; }))
            say("e round " + std::to_string(round) + ": the tree's thread did not end");
        if (round < 0)
            continue;
        auto saved = dolki::setControlAnswer(
            "LOAD", "Qurvo:TreeApp", "?" + user + "_" + std::to_string(round), "CON", answerOf(user, round));
        if (!saved)
            say("e save: " + saved.error().message);
        if (qurvo::OwnErrors().reportedCount() > 0) {
            say("e reported: " + qurvo::OwnErrors().lastMessage());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    say("done");
    waitForQuit();
    rt::waitForAllThreads(std::chrono::seconds(10));
    qurvo::ShutdownHook();
    rt::setDisplay(nullptr);
    return 0;
}

// Runs a prepared statement; its rows, or null with the error said.
PGresult* run(PGconn* c, const char* name, std::vector<const char*> values)
{
    PGresult* r = PQexecPrepared(c, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    const auto status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return r;
    say(std::string("e ") + name + ": " + PQerrorMessage(c));
    PQclear(r);
    return nullptr;
}

int peer(const std::string& conninfo, const std::string& user, int rounds, int pause)
{
    PGconn* c = PQconnectdb((conninfo + " application_name=peer").c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        say(std::string("e connect: ") + PQerrorMessage(c));
        return 1;
    }
    const std::pair<const char*, const char*> statements[] = {
        // DOLKI's rule: the user's own entry, else the group's.
        { "rights",
            "SELECT r.proc, r.allowed, 1 FROM dolki_procedure_rights r JOIN dolki_users u ON u.name = r.user_name"
            " WHERE r.user_name = $1 AND r.app = $2 AND u.state = 'activo' AND u.must_change = 0"
            " UNION ALL SELECT g.proc, g.allowed, 0 FROM dolki_group_rights g JOIN dolki_users u ON u.grp = g.grp"
            " WHERE u.name = $1 AND g.app = $2 AND u.state = 'activo' AND u.must_change = 0" },
        { "flag", "SELECT flag FROM dolki_procedure_flags WHERE app = $1 AND proc = $2" },
        { "answers", "SELECT control, answer FROM dolki_control_answers WHERE app = $1 AND proc = $2 AND grp = $3" },
        { "save",
            "INSERT INTO dolki_control_answers (app, proc, control, grp, answer) VALUES ($1, $2, $3, $4, $5)"
            " ON CONFLICT (app, proc, control, grp) DO UPDATE SET answer = excluded.answer" },
    };
    for (const auto& [name, text] : statements)
        PQclear(PQprepare(c, name, text, 0, nullptr));
    if (!waitForGo())
        return 1;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        int allowed = 0, answers = 0;
        std::string flag;
        // On a thread of its own, as a tree opens on one.
        std::thread opening([&] {
            if (PGresult* r = run(c, "rights", { user.c_str(), kApp })) {
                std::map<std::string, bool> own, group;
                for (int i = 0; i < PQntuples(r); ++i)
                    (std::string(PQgetvalue(r, i, 2)) != "0" ? own : group)[PQgetvalue(r, i, 0)]
                        = std::string(PQgetvalue(r, i, 1)) != "0";
                for (const auto& [procedure, yes] : own)
                    group[procedure] = yes;
                for (const auto& [procedure, yes] : group)
                    allowed += yes;
                PQclear(r);
            }
            if (PGresult* r = run(c, "flag", { kApp, "QURVO:TREEAPP" })) {
                flag = PQntuples(r) ? PQgetvalue(r, 0, 0) : "";
                PQclear(r);
            }
            if (PGresult* r = run(c, "answers", { kApp, "QURVO:TREEAPP", "CON" })) {
                answers = PQntuples(r);
                PQclear(r);
            }
        });
        opening.join();
        const double took = micros(Clock::now() - start);
        if (allowed == 0 || flag != "1" || answers == 0)
            say("e round " + std::to_string(round) + ": the answers were not the tables'");
        else
            say("t " + std::to_string(took));
        const std::string control = "?" + user + "_" + std::to_string(round);
        const std::string answer = answerOf(user, round);
        if (PGresult* r = run(c, "save", { "PEER", "QURVO:TREEAPP", control.c_str(), "CON", answer.c_str() }))
            PQclear(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    say("done");
    waitForQuit();
    PQfinish(c);
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s ours|peer CONNINFO USER ROUNDS PAUSE_MS  (the password on stdin)\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    std::string password;
    std::getline(std::cin, password);
    const int rounds = std::atoi(argv[4]);
    const int pause = std::atoi(argv[5]);
    if (mode == "ours")
        return ours(argv[2], argv[3], password, rounds, pause);
    if (mode == "peer")
        return peer(argv[2], argv[3], rounds, pause);
    return 2;
}
