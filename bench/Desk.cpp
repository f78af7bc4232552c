// One desk of the load run (DesksLoad.cpp), a process of its own:
//
//     bench_desk ours|peer CONNINFO USER ROUNDS PAUSE_MS PROCEDURE RELOGIN   (the password on stdin)
//
// The desk logs in, says "ready" and waits for "go", then runs two passes
// of ROUNDS rounds, PAUSE_MS apart:
//   1. a tree opening per round, nothing else; then it says "half" and
//      waits for "go" again;
//   2. a tree opening and a saved control answer per round (of PROCEDURE,
//      a control of the desk's own for the round), and at round RELOGIN
//      the person logs off, is refused once with a wrong password, and
//      logs in again.
// It prints "t MICROSECONDS" per opening, "s" per answer saved, "l" per
// login attempt (the first included), "e TEXT" per error and "done" at the
// end, then waits for its stdin to close, holding its connections.
//
// ours: a real session on the headless display: the launcher's module
// started as the host starts it, DOLKI's LOGIN (Argon2id, on the server),
// the tree opened with QURVO:TREEAPP on a thread of its own (its rights,
// flag and control answers asked of DOLKI, its data file Relate:VCO opened,
// the menu built) up to its set-up notification, the window closed and its
// thread ended; the answer saved as the person logged in, through DOLKI's
// audited path (the right checked, the answer before read, the answer and
// its record written in one transaction); LOGOFF and LOGIN. One untimed
// tree before "ready" makes its data file's connection.
// peer: raw libpq over one connection it holds: the server's own login
// functions with the same Argon2id hash (libsodium), the tree's three
// questions with prepared statements on a plain thread started for each
// opening, and the same save as the same statements in one transaction.
// Both connect over TCP with the password of libpq's password file.

#include "PeerPassword.h"
#include "PeerQuestions.h"

#include "module/ModuleServices.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

#include "classlib/ErrorClass.h"
#include "dolki/Accounts.h"
#include "dolki/Dolki.h"
#include "dolki/DolkiAdmin.h"
#include "dolki/Login.h"
#include "raxo/Raxo.h"
#include "runtime/Event.h"
#include "runtime/EventQueue.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Thread.h"

#include <libpq-fe.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kApp = "SISDOC";
constexpr const char* kGroup = "CON";

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool waitForGo(const char* saying)
{
    say(saying);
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
std::string controlOf(const std::string& user, int round) { return "?" + user + "_" + std::to_string(round); }
std::string wrongPassword(const std::string& password) { return "no-" + password; }

struct Plan {
    std::string user;
    std::string password;
    int rounds = 0;
    int pause = 0;
    std::string procedure;
    int relogin = 0;
};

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

class OurDesk {
public:
    OurDesk(const std::string& conninfo, const Plan& plan)
        : m_plan(plan)
    {
        raxo::setDatabasePath(conninfo);
        rt::setDisplay(&m_display);
        rt::notifyThreadEnds();
        qurvo::setModuleResources(qurvo::launcherResources());
        qurvo::StartupHook();
        qurvo::OwnErrors().setSilent(true);
        WAM::Aplicacion.set(kApp);
        WAM::Proceso.set("");
        WAM::OcultaArbol.set("0");
        GLO::Boton.set(std::string(100, ' '));
    }
    ~OurDesk()
    {
        rt::waitForAllThreads(std::chrono::seconds(10));
        dolki::LOGOFF();
        qurvo::ShutdownHook();
        rt::setDisplay(nullptr);
    }

    bool login(const std::string& password)
    {
        say("l");
        auto in = dolki::LOGIN(m_plan.user, password);
        if (!in)
            say("e login: " + in.error().message);
        return in.ok();
    }
    // A tree opened and closed; its time, or a negative number.
    double openTree(int round)
    {
        const auto start = Clock::now();
        const long thread = rt::START("QURVO:TREEAPP", TreeApp, 25000);
        const bool setUp = waitForEvent([&](const rt::Event& e) {
            return e.event == rt::EVENT::Notify && e.notifyCode == qurvo::TreeNotify::SetUp && e.notifyThread == thread;
        });
        const double took = micros(Clock::now() - start);
        if (!setUp)
            say("e round " + std::to_string(round) + ": the tree was not set up");
        else
            m_display.closeWindow(m_display.findWindow(qurvo::kTreeStructure));
        if (!waitForEvent([&](const rt::Event& e) { return e.event == rt::EVENT::ThreadEnded && e.param == thread; }))
            say("e round " + std::to_string(round) + ": the tree's thread did not end");
        if (qurvo::OwnErrors().reportedCount() > 0) {
            say("e reported: " + qurvo::OwnErrors().lastMessage());
            return -1;
        }
        return setUp ? took : -1;
    }
    void save(int round)
    {
        auto saved = dolki::setControlAnswer(dolki::Actor::person(), kApp, m_plan.procedure,
            controlOf(m_plan.user, round), kGroup, answerOf(m_plan.user, round));
        say(saved ? "s" : "e save: " + saved.error().message);
    }
    void relogin()
    {
        dolki::LOGOFF();
        say("l");
        if (dolki::LOGIN(m_plan.user, wrongPassword(m_plan.password)))
            say("e a wrong password was taken");
        login(m_plan.password);
    }

private:
    Plan m_plan;
    rt::HeadlessDisplay m_display;
};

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

bool ran(PGconn* c, const char* name, std::vector<const char*> values)
{
    PGresult* r = run(c, name, std::move(values));
    PQclear(r);
    return r != nullptr;
}

std::string dollars(const char* sql)
{
    std::string out(sql);
    for (std::size_t at = out.find('?'); at != std::string::npos; at = out.find('?', at))
        out[at] = '$';
    return out;
}

std::string hostName()
{
    char host[256] = {};
    return ::gethostname(host, sizeof host - 1) == 0 ? host : "?";
}

class PeerDesk {
public:
    PeerDesk(const std::string& conninfo, const Plan& plan)
        : m_plan(plan)
        , m_c(PQconnectdb((conninfo + " application_name=peer").c_str()))
    {
        if (PQstatus(m_c) != CONNECTION_OK) {
            say(std::string("e connect: ") + PQerrorMessage(m_c));
            return;
        }
        const std::pair<const char*, std::string> statements[] = {
            { "rights", dollars(bench::kRightsQuestion) },
            { "flag", dollars(bench::kFlagQuestion) },
            { "answers", dollars(bench::kAnswersQuestion) },
            { "salt", "SELECT salt FROM qurvo_login_salt($1)" },
            { "login", "SELECT outcome, token FROM qurvo_login($1, $2, $3)" },
            { "logout", "SELECT qurvo_logout()" },
            { "session", "SELECT set_config('qurvo.session', $1, false)" },
            { "begin", "BEGIN" },
            { "commit", "COMMIT" },
            // The save as DOLKI's audited path makes it: the right, the answer
            // before, the answer, its record.
            { "may",
                "SELECT COALESCE(r.allowed, g.allowed, 0) FROM dolki_users u LEFT JOIN dolki_procedure_rights r"
                " ON r.user_name = u.name AND r.app = $2 AND r.proc = 'WAM045' LEFT JOIN dolki_group_rights g"
                " ON g.grp = u.grp AND g.app = $2 AND g.proc = 'WAM045' WHERE u.name = $1 AND u.state = 'activo'"
                " AND u.must_change = 0" },
            { "before",
                "SELECT answer FROM dolki_control_answers WHERE app = $1 AND proc = $2 AND control = $3 AND grp = $4" },
            { "save",
                "INSERT INTO dolki_control_answers (app, proc, control, grp, answer) VALUES ($1, $2, $3, $4, $5)"
                " ON CONFLICT (app, proc, control, grp) DO UPDATE SET answer = excluded.answer" },
            { "record",
                "INSERT INTO dolki_audit (at, actor, desk, action, app, proc, control, grp, user_name, old_value,"
                " new_value) VALUES ($1, $2, $3, 'respuesta.guardar', $4, $5, $6, $7, '', $8, $9)" },
        };
        m_ready = true;
        for (const auto& [name, text] : statements) {
            PGresult* r = PQprepare(m_c, name, text.c_str(), 0, nullptr);
            m_ready = PQresultStatus(r) == PGRES_COMMAND_OK && m_ready;
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                say(std::string("e prepare ") + name + ": " + PQerrorMessage(m_c));
            PQclear(r);
        }
    }
    ~PeerDesk()
    {
        if (m_ready)
            ran(m_c, "logout", {});
        PQfinish(m_c);
    }
    bool ready() const { return m_ready; }

    bool login(const std::string& password)
    {
        say("l");
        std::string salt;
        if (PGresult* r = run(m_c, "salt", { m_plan.user.c_str() })) {
            salt = PQntuples(r) ? PQgetvalue(r, 0, 0) : "";
            PQclear(r);
        }
        const std::string proof = bench::proofOf(salt, password);
        const std::string desk = hostName();
        std::string outcome, token;
        if (PGresult* r = run(m_c, "login", { m_plan.user.c_str(), proof.c_str(), desk.c_str() })) {
            if (PQntuples(r)) {
                outcome = PQgetvalue(r, 0, 0);
                token = PQgetvalue(r, 0, 1);
            }
            PQclear(r);
        }
        if (outcome != "aceptado")
            return false;
        return ran(m_c, "session", { token.c_str() });
    }
    double openTree(int round)
    {
        const auto start = Clock::now();
        std::set<std::string> allowed;
        std::string flag;
        int answers = 0;
        // On a thread of its own, as a tree opens on one.
        std::thread opening([&] {
            if (PGresult* r = run(m_c, "rights", { m_plan.user.c_str(), kApp })) {
                std::map<std::string, bool> own, group;
                for (int i = 0; i < PQntuples(r); ++i)
                    (std::string(PQgetvalue(r, i, 2)) != "0" ? own : group)[PQgetvalue(r, i, 0)]
                        = std::string(PQgetvalue(r, i, 1)) != "0";
                allowed = bench::allowedOf(own, std::move(group));
                PQclear(r);
            }
            if (PGresult* r = run(m_c, "flag", { kApp, "QURVO:TREEAPP" })) {
                flag = PQntuples(r) ? PQgetvalue(r, 0, 0) : "";
                PQclear(r);
            }
            if (PGresult* r = run(m_c, "answers", { kApp, "QURVO:TREEAPP", kGroup })) {
                answers = PQntuples(r);
                PQclear(r);
            }
        });
        opening.join();
        const double took = micros(Clock::now() - start);
        if (allowed.empty() || flag != "1" || answers == 0) {
            say("e round " + std::to_string(round) + ": the answers were not the tables'");
            return -1;
        }
        return took;
    }
    void save(int round)
    {
        const std::string control = controlOf(m_plan.user, round);
        const std::string answer = answerOf(m_plan.user, round);
        const std::string desk = hostName();
        const char* proc = m_plan.procedure.c_str();
        if (!ran(m_c, "begin", {}))
            return;
        bool ok = false;
        if (PGresult* r = run(m_c, "may", { m_plan.user.c_str(), kApp })) {
            ok = PQntuples(r) == 1 && std::string(PQgetvalue(r, 0, 0)) != "0";
            PQclear(r);
        }
        std::string before;
        if (PGresult* r = ok ? run(m_c, "before", { kApp, proc, control.c_str(), kGroup }) : nullptr) {
            before = PQntuples(r) ? PQgetvalue(r, 0, 0) : "";
            PQclear(r);
        }
        // The server stamps the record's time.
        ok = ok && ran(m_c, "save", { kApp, proc, control.c_str(), kGroup, answer.c_str() })
            && ran(m_c, "record",
                { "", m_plan.user.c_str(), desk.c_str(), kApp, proc, control.c_str(), kGroup, before.c_str(),
                    answer.c_str() });
        if (!ok) {
            PQclear(PQexec(m_c, "ROLLBACK"));
            say("e save refused");
            return;
        }
        say(ran(m_c, "commit", {}) ? "s" : "e save: the commit failed");
    }
    void relogin()
    {
        ran(m_c, "logout", {});
        if (login(wrongPassword(m_plan.password)))
            say("e a wrong password was taken");
        if (!login(m_plan.password))
            say("e login refused");
    }

private:
    Plan m_plan;
    PGconn* m_c;
    bool m_ready = false;
};

// The two passes, the same for both sides.
template <class Desk>
int runDesk(Desk& desk, const Plan& plan)
{
    auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(plan.pause)); };
    if (!waitForGo("ready"))
        return 1;
    for (int round = 0; round < plan.rounds; ++round) {
        if (const double took = desk.openTree(round); took >= 0)
            say("t " + std::to_string(took));
        pause();
    }
    if (!waitForGo("half"))
        return 1;
    for (int round = 0; round < plan.rounds; ++round) {
        if (const double took = desk.openTree(round); took >= 0)
            say("t " + std::to_string(took));
        desk.save(round);
        if (round == plan.relogin)
            desk.relogin();
        pause();
    }
    say("done");
    waitForQuit();
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr,
            "usage: %s ours|peer CONNINFO USER ROUNDS PAUSE_MS PROCEDURE RELOGIN  (the password on stdin)\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    Plan plan;
    plan.user = argv[3];
    std::getline(std::cin, plan.password);
    plan.rounds = std::atoi(argv[4]);
    plan.pause = std::atoi(argv[5]);
    plan.procedure = argv[6];
    plan.relogin = std::atoi(argv[7]);
    if (sodium_init() < 0)
        return 1;
    if (mode == "ours") {
        OurDesk desk(argv[2], plan);
        if (!desk.login(plan.password))
            return 1;
        // The session's first tree, which makes the data file's connection.
        if (desk.openTree(-1) < 0)
            return 1;
        return runDesk(desk, plan);
    }
    if (mode == "peer") {
        PeerDesk desk(argv[2], plan);
        if (!desk.ready() || !desk.login(plan.password))
            return 1;
        return runDesk(desk, plan);
    }
    return 2;
}
