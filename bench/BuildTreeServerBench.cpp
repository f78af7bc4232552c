// The menu's rights on a shared PostgreSQL server, reached over 127.0.0.1,
// beside raw libpq asking the same server the same questions:
//   BuildTreeRightsServer          BuildTree with loc:secProc "1": the
//                                  eighteen rows, the thirteen procedures'
//                                  rights read in one query (RightsBatch)
//                    vs  the thirteen rights asked one by one with one
//                        prepared statement, thirteen round trips
//   BuildTreeRightsServerOneQuery  the same BuildTree
//                    vs  all of the user's rights read with one prepared
//                        statement and looked up, one round trip
//   VerifiEachServer               the thirteen O_VERIFI calls one by one
//                                  (no batch: thirteen round trips)
//                    vs  the thirteen prepared lookups of the first peer
// The server is a private one started for the run (tests/support/PgServer)
// with one user who may run every procedure, so that all eighteen rows come
// through.

#include "MenuProcedures.h"

#include "support/PgServer.h"

#include "menu/BuildTree.h"
#include "menu/MenuTable.h"

#include "dolki/Dolki.h"
#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"
#include "runtime/Queue.h"

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kApp = "SISDOC";
constexpr const char* kOneRight
    = "SELECT r.allowed FROM dolki_procedure_rights r JOIN dolki_users u ON u.name = r.user_name"
      " WHERE r.user_name = $1 AND r.app = $2 AND r.proc = $3";
constexpr const char* kAllRights
    = "SELECT r.proc, r.allowed FROM dolki_procedure_rights r JOIN dolki_users u ON u.name = r.user_name"
      " WHERE r.user_name = $1 AND r.app = $2";

// The server and its database, made once for the run; `error` says why not.
struct Server {
    std::unique_ptr<testsupport::PgServer> server;
    std::string conninfo;
    std::string error;
};

Server& server()
{
    static Server made = [] {
        Server s;
        s.server = std::make_unique<testsupport::PgServer>(
            testsupport::PgServer::Options { .listen = testsupport::PgServer::Listen::Loopback, .maxConnections = 20 });
        if (!s.server->running()) {
            s.error = s.server->error();
            return s;
        }
        const std::string name = s.server->newDatabase();
        s.conninfo = s.server->conninfo(name, "qurvo", true);
        raxo::setDatabasePath(s.conninfo);
        s.error = bench::addUserWithEveryProcedure(kUser, kApp);
        return s;
    }();
    return made;
}

// Whether the server is there; the benchmark is skipped, saying why, if not.
bool serverReady(benchmark::State& state)
{
    if (server().error.empty())
        return true;
    state.SkipWithError(("no server: " + server().error).c_str());
    return false;
}

struct PgFinish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgClear {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Connection = std::unique_ptr<PGconn, PgFinish>;
using Result = std::unique_ptr<PGresult, PgClear>;

// A raw connection with both statements prepared; null when it failed.
Connection peerConnection(benchmark::State& state)
{
    if (!serverReady(state))
        return {};
    Connection c(PQconnectdb(server().conninfo.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(c.get()));
        return {};
    }
    Result one(PQprepare(c.get(), "one", kOneRight, 0, nullptr));
    Result all(PQprepare(c.get(), "all", kAllRights, 0, nullptr));
    if (PQresultStatus(one.get()) != PGRES_COMMAND_OK || PQresultStatus(all.get()) != PGRES_COMMAND_OK) {
        state.SkipWithError(PQerrorMessage(c.get()));
        return {};
    }
    return c;
}

// The thirteen rights, one round trip each; how many were granted.
long rightsOneByOne(PGconn* c, const std::vector<std::string>& names)
{
    long allowed = 0;
    for (const auto& name : names) {
        const char* values[] = { kUser, kApp, name.c_str() };
        Result r(PQexecPrepared(c, "one", 3, values, nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1
            && std::string(PQgetvalue(r.get(), 0, 0)) != "0")
            ++allowed;
    }
    return allowed;
}

void buildTree(benchmark::State& state)
{
    if (!serverReady(state))
        return;
    raxo::setDatabasePath(server().conninfo);
    bench::buildTreeWithRights(state, kUser, kApp);
}

void BuildTreeRightsServer_ours(benchmark::State& state) { buildTree(state); }
BENCHMARK(BuildTreeRightsServer_ours)->Name("BuildTreeRightsServer/ours")->Unit(benchmark::kMicrosecond);

// A peer's loop: `lookup` on a raw connection, which must find every right.
template <class Lookup>
void peer(benchmark::State& state, Lookup&& lookup)
{
    auto c = peerConnection(state);
    if (!c)
        return;
    const auto names = bench::procedureNames();
    long allowed = 0;
    for (auto _ : state) {
        allowed = lookup(c.get(), names);
        benchmark::DoNotOptimize(allowed);
    }
    if (allowed != static_cast<long>(names.size()))
        state.SkipWithError("the lookups did not find every right");
}

void BuildTreeRightsServer_peer(benchmark::State& state) { peer(state, rightsOneByOne); }
BENCHMARK(BuildTreeRightsServer_peer)->Name("BuildTreeRightsServer/peer")->Unit(benchmark::kMicrosecond);

void BuildTreeRightsServerOneQuery_ours(benchmark::State& state) { buildTree(state); }
BENCHMARK(BuildTreeRightsServerOneQuery_ours)
    ->Name("BuildTreeRightsServerOneQuery/ours")
    ->Unit(benchmark::kMicrosecond);

void BuildTreeRightsServerOneQuery_peer(benchmark::State& state)
{
    peer(state, [](PGconn* c, const std::vector<std::string>& names) {
        const char* values[] = { kUser, kApp };
        Result r(PQexecPrepared(c, "all", 2, values, nullptr, nullptr, 0));
        std::set<std::string> granted;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            if (std::string(PQgetvalue(r.get(), i, 1)) != "0")
                granted.insert(PQgetvalue(r.get(), i, 0));
        }
        long allowed = 0;
        for (const auto& name : names)
            allowed += granted.contains(name);
        return allowed;
    });
}
BENCHMARK(BuildTreeRightsServerOneQuery_peer)
    ->Name("BuildTreeRightsServerOneQuery/peer")
    ->Unit(benchmark::kMicrosecond);

void VerifiEachServer_ours(benchmark::State& state)
{
    if (!serverReady(state))
        return;
    raxo::setDatabasePath(server().conninfo);
    const auto names = bench::procedureNames();
    long allowed = 0;
    for (auto _ : state) {
        allowed = 0;
        for (const auto& name : names)
            allowed += O_VERIFI(kUser, kApp, name);
        benchmark::DoNotOptimize(allowed);
    }
    if (allowed != static_cast<long>(names.size()))
        state.SkipWithError("O_VERIFI refused a right it should have found");
}
BENCHMARK(VerifiEachServer_ours)->Name("VerifiEachServer/ours")->Unit(benchmark::kMicrosecond);

void VerifiEachServer_peer(benchmark::State& state) { BuildTreeRightsServer_peer(state); }
BENCHMARK(VerifiEachServer_peer)->Name("VerifiEachServer/peer")->Unit(benchmark::kMicrosecond);

}
