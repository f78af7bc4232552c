// A tree opening end to end, as a person sees it: the last tree closed, a
// new one opened and painted, on Qt's offscreen platform.
//   TreeOpening        ours: the tree window's thread ended by its close,
//                      QURVO:TREEAPP started as the host frame starts it
//                      (its rights, flag and control answers asked of DOLKI,
//                      the data file Relate:VCO opened, the menu built), up
//                      to the window painted after its set-up notification;
//                      on the SQLite file
//                                  vs  the last bare window deleted, a plain
//                                      thread asking the same three questions
//                                      over a connection it holds (prepared
//                                      statements, raw SQLite), building the
//                                      same rows, and the bare window of the
//                                      same widgets made and painted
//   TreeOpeningServer  the same on a PostgreSQL server over 127.0.0.1, the
//                      peer with raw libpq
// Both sides wake thread 1 the same way (an event of its loop) and alternate
// sample by sample (Alternate.h).

#include "Alternate.h"
#include "PeerQuestions.h"
#include "QtBenchSupport.h"
#include "RatioReporter.h"
#include "ScratchFolder.h"

#include "support/PgServer.h"

#include "menu/MenuTable.h"
#include "module/ModuleServices.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

#include "classlib/ErrorClass.h"
#include "dolki/DolkiAdmin.h"
#include "qtdisplay/QtDisplay.h"
#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/Event.h"
#include "runtime/EventQueue.h"
#include "runtime/TextOps.h"
#include "runtime/Thread.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <thread>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUser = "bench";
constexpr const char* kGroup = "BEN";
constexpr const char* kApp = "SISDOC";
constexpr const char* kTree = "QURVO:TREEAPP";

// The peer's three questions, the same texts as DOLKI's.
constexpr const char* kRights = bench::kRightsQuestion;
constexpr const char* kFlag = bench::kFlagQuestion;
constexpr const char* kAnswers = bench::kAnswersQuestion;

// Thread 1's view of the runtime's events for it, woken by its eventfd as
// the host frame's loop is.
struct HostEvents {
    long setUp = 0; // the last thread that said it is set up
    std::set<long> ended;
};
HostEvents g_events;

void drainRuntime()
{
    while (auto e = rt::takeEvent()) {
        if (e->event == rt::EVENT::Notify && e->notifyCode == qurvo::TreeNotify::SetUp)
            g_events.setUp = e->notifyThread;
        else if (e->event == rt::EVENT::ThreadEnded)
            g_events.ended.insert(e->param);
    }
}

// Runs Qt's loop, asleep between events, until `done` holds; false after
// ten seconds.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string g_failure;

double failed(const std::string& why)
{
    g_failure = why;
    return -1;
}

// Ours: one tree window at a time, as a desk opens it.
struct OurTree {
    long thread = 0;
    uint64_t window = 0;

    bool close()
    {
        if (thread == 0)
            return true;
        rt::Event event;
        event.event = rt::EVENT::CloseWindow;
        rt::deliverInput(window, event);
        const long ending = thread;
        thread = 0;
        return waitFor([&] { return g_events.ended.contains(ending) && bench::g_display->windows().empty(); });
    }
    double sample()
    {
        const auto start = Clock::now();
        if (!close())
            return failed("the tree window did not close");
        g_events.setUp = 0;
        thread = rt::START(kTree, TreeApp, 25000);
        if (thread <= 1)
            return failed("QURVO:TREEAPP did not start");
        if (!waitFor([&] { return g_events.setUp == thread && !bench::g_display->windows().empty(); }))
            return failed("the tree window was not set up (refused?)");
        window = bench::g_display->windows().back();
        QWidget* top = bench::g_display->windowWidget(window);
        if (!top || !bench::painted(top))
            return failed("the tree window was not painted");
        return since(start);
    }
};

// What the peer's thread learnt.
struct PeerAnswers {
    std::set<std::string> allowed;
    std::string flag;
    std::map<std::string, std::string> answers; // control -> two characters
    bool ok = false;
};

using bench::allowedOf;

// The peer's connection, held for the run: SQLite or libpq.
class PeerStore {
public:
    virtual ~PeerStore() = default;
    virtual PeerAnswers ask() = 0;
};

class SqlitePeer : public PeerStore {
public:
    explicit SqlitePeer(const std::string& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        for (auto [text, statement] :
            { std::pair { kRights, &m_rights }, { kFlag, &m_flag }, { kAnswers, &m_answers } })
            sqlite3_prepare_v2(m_db, text, -1, statement, nullptr);
    }
    ~SqlitePeer() override
    {
        for (auto* statement : { m_rights, m_flag, m_answers })
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    PeerAnswers ask() override
    {
        PeerAnswers a;
        if (!m_rights || !m_flag || !m_answers)
            return a;
        std::map<std::string, bool> own, group;
        run(m_rights, { kUser, kApp }, [&](sqlite3_stmt* s) {
            (sqlite3_column_int64(s, 2) ? own : group)[text(s, 0)] = sqlite3_column_int64(s, 1);
        });
        a.allowed = allowedOf(own, group);
        run(m_flag, { kApp, "QURVO:TREEAPP" }, [&](sqlite3_stmt* s) { a.flag = text(s, 0); });
        run(m_answers, { kApp, "QURVO:TREEAPP", kGroup }, [&](sqlite3_stmt* s) { a.answers[text(s, 0)] = text(s, 1); });
        a.ok = true;
        return a;
    }

private:
    static std::string text(sqlite3_stmt* s, int column) { return bench::sqlite::text(s, column); }
    template <class Read>
    static void run(sqlite3_stmt* s, std::initializer_list<const char*> values, Read&& read)
    {
        bench::sqlite::run(s, values, std::forward<Read>(read));
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_rights = nullptr;
    sqlite3_stmt* m_flag = nullptr;
    sqlite3_stmt* m_answers = nullptr;
};

std::string dollars(const char* sql)
{
    std::string out(sql);
    for (std::size_t at = out.find('?'); at != std::string::npos; at = out.find('?', at))
        out[at] = '$';
    return out;
}

class PostgresPeer : public PeerStore {
public:
    explicit PostgresPeer(const std::string& conninfo)
        : m_c(PQconnectdb(conninfo.c_str()))
    {
        if (PQstatus(m_c) != CONNECTION_OK)
            return;
        int n = 0;
        for (const char* text : { kRights, kFlag, kAnswers })
            PQclear(PQprepare(m_c, std::to_string(++n).c_str(), dollars(text).c_str(), 0, nullptr));
        m_ready = true;
    }
    ~PostgresPeer() override { PQfinish(m_c); }
    PeerAnswers ask() override
    {
        PeerAnswers a;
        if (!m_ready)
            return a;
        std::map<std::string, bool> own, group;
        a.ok = run("1", { kUser, kApp }, [&](PGresult* r, int i) {
            (std::string(PQgetvalue(r, i, 2)) != "0" ? own : group)[PQgetvalue(r, i, 0)] = std::string(
                                                                                               PQgetvalue(r, i, 1))
                != "0";
        }) && run("2", { kApp, "QURVO:TREEAPP" }, [&](PGresult* r, int i) {
            a.flag = PQgetvalue(r, i, 0);
        }) && run("3", { kApp, "QURVO:TREEAPP", kGroup }, [&](PGresult* r, int i) {
            a.answers[PQgetvalue(r, i, 0)] = PQgetvalue(r, i, 1);
        });
        return a;
    }

private:
    template <class Read>
    bool run(const char* name, std::initializer_list<const char*> values, Read&& read)
    {
        std::vector<const char*> v(values);
        PGresult* r = PQexecPrepared(m_c, name, static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        for (int i = 0; ok && i < PQntuples(r); ++i)
            read(r, i);
        PQclear(r);
        return ok;
    }

    PGconn* m_c;
    bool m_ready = false;
};

// The peer: a plain thread asks, thread 1 builds the bare window.
struct PeerTree {
    PeerStore& store;
    QWidget* window = nullptr;

    double sample()
    {
        const auto start = Clock::now();
        delete window;
        window = nullptr;
        PeerAnswers answers;
        std::atomic<bool> done { false };
        std::thread worker([&] {
            answers = store.ask();
            QMetaObject::invokeMethod(
                qApp, [&] { done = true; }, Qt::QueuedConnection);
        });
        const bool came = waitFor([&] { return done.load(); });
        worker.join();
        if (!came || !answers.ok || answers.flag != "1")
            return failed("the peer's questions were not answered");
        // The same rows: every group, each procedure the user may run, all
        // of them closed under the root.
        bench::PeerLayout layout = *bench::g_layout;
        layout.rows.clear();
        for (std::size_t i = 0; i < MenuTable.size(); ++i) {
            const auto& entry = MenuTable[i];
            if (entry.kind == MenuTableRow::Kind::Procedure
                && !answers.allowed.contains(rt::toUtf8(rt::UPPER(std::string(entry.procedure)))))
                continue;
            auto row = bench::g_layout->rows[i];
            row.level = -std::abs(row.level);
            layout.rows.push_back(row);
        }
        window = bench::bareTreeWindow(layout);
        // The controls' answers: "1" hides, "1D" disables.
        const std::pair<const char*, int> secured[] = { { "?BUTTON1", bench::PeerLayout::Button1 },
            { "?LOC:FIND", bench::PeerLayout::Find }, { "?BUTTON7", bench::PeerLayout::Button7 },
            { "?BUTTON4", bench::PeerLayout::Button4 }, { "?BUTTON8", bench::PeerLayout::Button8 } };
        const auto buttons = window->findChildren<QWidget*>();
        for (const auto& [name, control] : secured) {
            auto found = answers.answers.find(name);
            if (found == answers.answers.end() || found->second.empty() || found->second[0] != '1')
                continue;
            for (QWidget* w : buttons) {
                if (w->geometry() == layout.at[control]
                    || w->geometry() == layout.at[control].translated(-layout.pageOffset))
                    found->second.size() > 1 && found->second[1] == 'D' ? w->setEnabled(false) : w->hide();
            }
        }
        if (!bench::bareShownAndPainted(window))
            return failed("the bare window was not painted");
        return since(start);
    }
};

// The database's setting for ours, and the peer's connection to it.
void opening(benchmark::State& state, const std::string& location, PeerStore& store)
{
    if (location.empty()) {
        state.SkipWithError("no database");
        return;
    }
    raxo::setDatabasePath(location);
    OurTree ours;
    PeerTree peer { store };
    // Untimed: the pool's connection for this location, the peer's window.
    if (ours.sample() < 0 || peer.sample() < 0) {
        state.SkipWithError(g_failure.c_str());
        ours.close();
        return;
    }
    bench::alternate(
        state, [&] { return ours.sample(); }, [&] { return peer.sample(); }, &g_failure);
    ours.close();
    delete peer.window;
}

// The security tables both sides read: the user may run everything, the
// tree's flag is "1" (rights and control answers asked), one control hidden
// and one disabled for the user's group.
std::string fill()
{
    std::string password = "bench-" + std::to_string(::getpid()) + "-password";
    if (auto a = dolki::addUser(kUser, kGroup, { 1, 0, 0, 0 }, password); !a)
        return a.error().message;
    std::vector<std::string> procedures { "Qurvo:TreeApp" };
    for (const auto& entry : MenuTable) {
        if (entry.kind == MenuTableRow::Kind::Procedure)
            procedures.emplace_back(entry.procedure);
    }
    for (const auto& p : procedures) {
        if (auto g = dolki::grant(kUser, kApp, p, true); !g)
            return g.error().message;
    }
    if (auto f = dolki::setProcedureFlag(kApp, "Qurvo:TreeApp", "1"); !f)
        return f.error().message;
    if (auto c = dolki::setControlAnswer(kApp, "Qurvo:TreeApp", "?Button7", kGroup, "1 "); !c)
        return c.error().message;
    if (auto c = dolki::setControlAnswer(kApp, "Qurvo:TreeApp", "?Button8", kGroup, "1D"); !c)
        return c.error().message;
    return {};
}

struct Stores {
    std::string file;
    std::unique_ptr<testsupport::PgServer> server;
    std::string conninfo;
    std::unique_ptr<PeerStore> filePeer;
    std::unique_ptr<PeerStore> serverPeer;
};
Stores* g_stores = nullptr;

void TreeOpening(benchmark::State& state) { opening(state, g_stores->file, *g_stores->filePeer); }
BENCHMARK(TreeOpening)->Name("TreeOpening/ab")->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void TreeOpeningServer(benchmark::State& state) { opening(state, g_stores->conninfo, *g_stores->serverPeer); }
BENCHMARK(TreeOpeningServer)
    ->Name("TreeOpeningServer/ab")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto folder = bench::scratchFolder();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    QApplication app(argc, argv);
    if (rt::THREAD() != 1) {
        std::fprintf(stderr, "bench_opening: the GUI thread is runtime thread %ld, not 1\n", rt::THREAD());
        return 1;
    }
    Stores stores;
    stores.file = (folder / "qurvo.db").string();
    raxo::setDatabasePath(stores.file);
    if (auto error = fill(); !error.empty()) {
        std::fprintf(stderr, "bench_opening: %s\n", error.c_str());
        return 1;
    }
    stores.filePeer = std::make_unique<SqlitePeer>(stores.file);
    stores.server = std::make_unique<testsupport::PgServer>(
        testsupport::PgServer::Options { .listen = testsupport::PgServer::Listen::Loopback, .maxConnections = 20 });
    if (stores.server->running()) {
        stores.conninfo = stores.server->conninfo(stores.server->newDatabase(), "qurvo", true);
        raxo::setDatabasePath(stores.conninfo);
        if (auto error = fill(); !error.empty()) {
            std::fprintf(stderr, "bench_opening: %s\n", error.c_str());
            stores.conninfo.clear();
        }
    }
    stores.serverPeer = std::make_unique<PostgresPeer>(stores.conninfo);
    g_stores = &stores;
    int rc = 0;
    {
        qtdisplay::QtDisplay display;
        bench::g_display = &display;
        rt::setDisplay(&display);
        rt::notifyThreadEnds();
        bench::QueueDrainer drainer(drainRuntime);
        qurvo::setModuleResources(qurvo::launcherResources());
        qurvo::StartupHook();
        qurvo::OwnErrors().setSilent(true);
        WAM::Usuario.set(kUser);
        WAM::Aplicacion.set(kApp);
        WAM::Grupo.set(kGroup);
        WAM::Proceso.set("");
        WAM::OcultaArbol.set("0");
        WAM::A_Adi.set(1);
        GLO::Boton.set(std::string(100, ' '));
        raxo::setDatabasePath(stores.file);
        if (bench::learnLayout()) {
            bench::RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
        } else {
            std::fprintf(stderr, "bench_opening: the tree window could not be opened on the Qt display\n");
            rc = 1;
        }
        bench::g_layout.reset();
        rt::waitForAllThreads(std::chrono::seconds(10));
        qurvo::ShutdownHook();
        rt::setDisplay(nullptr);
        bench::g_display = nullptr;
    }
    bench::settle();
    g_stores = nullptr;
    benchmark::Shutdown();
    return rc;
}
