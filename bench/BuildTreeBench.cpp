// The menu built with the rights filter on, beside the plain way of asking
// the same database the same questions:
//   BuildTreeRights  BuildTree with loc:secProc "1": the eighteen rows, each
//                    of the thirteen procedures offered to DOLKI:O_VERIFI
//                                  vs  every right of the user read from the
//                                      same SQLite file with one prepared
//                                      statement, and the same eighteen
//                                      records (text, level, procedure,
//                                      ordinal, colours) built in a vector
// The database is a new one in a temporary folder with one user who may run
// every procedure, so that all eighteen rows come through.

#include "MenuProcedures.h"
#include "PeerQuestions.h"
#include "ScratchFolder.h"

#include "menu/BuildTree.h"
#include "menu/MenuTable.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"
#include "runtime/Queue.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kApp = "SISDOC";

// Why the database could not be made, for the benchmark's error line.
std::string g_databaseError;

// The database both sides read, made once; empty when it could not be made.
const std::string& database()
{
    static const std::string path = [] {
        if (bench::scratchFolder().empty())
            return std::string();
        std::string file = (bench::scratchFolder() / "qurvo.db").string();
        raxo::setDatabasePath(file);
        g_databaseError = bench::addUserWithEveryProcedure(kUser, kApp);
        return g_databaseError.empty() ? file : std::string();
    }();
    return path;
}

void BuildTreeRights_ours(benchmark::State& state)
{
    if (database().empty()) {
        state.SkipWithError(("cannot make the database: " + g_databaseError).c_str());
        return;
    }
    // Another suite of the run may have pointed the setting elsewhere.
    raxo::setDatabasePath(database());
    bench::buildTreeWithRights(state, kUser, kApp);
}
BENCHMARK(BuildTreeRights_ours)->Name("BuildTreeRights/ours")->Unit(benchmark::kMicrosecond);

void BuildTreeRights_peer(benchmark::State& state)
{
    sqlite3* db = nullptr;
    if (database().empty() || sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, bench::kRightsQuestion, -1, &q, nullptr);
    if (!q) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    std::vector<QPRCRecord> records;
    for (auto _ : state) {
        // DOLKI's rule: the user's own entry, else the group's.
        std::map<std::string, bool> own, group;
        sqlite3_bind_text(q, 1, kUser, -1, SQLITE_STATIC);
        sqlite3_bind_text(q, 2, kApp, -1, SQLITE_STATIC);
        while (sqlite3_step(q) == SQLITE_ROW)
            (sqlite3_column_int64(q, 2) ? own : group)[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))]
                = sqlite3_column_int64(q, 1) != 0;
        sqlite3_reset(q);
        const std::set<std::string> allowed = bench::allowedOf(own, std::move(group));
        records.clear();
        for (const auto& entry : MenuTable) {
            QPRCRecord record;
            record.TEXTO = entry.texto;
            record.LEVEL = entry.level;
            std::string procedure(entry.procedure);
            for (char& c : procedure)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (entry.kind == MenuTableRow::Kind::Procedure && !allowed.contains(procedure))
                continue;
            record.PROCEDIMIENTO = procedure;
            record.PROCESO = "Qurvo";
            record.MODULO = "SisDocum";
            records.push_back(record);
        }
        int ordinal = 0;
        for (auto& record : records) {
            char number[12];
            std::snprintf(number, sizeof number, "%03d", ++ordinal);
            record.ORDEN = number;
            if (record.LEVEL == 0)
                record.LEVEL = 2;
            record.NORMALBG = MenuColor::Default;
            record.SELECTEDBG = MenuColor::Yellow;
            record.NORMALFG = record.LEVEL == 1 ? MenuColor::Red
                : record.LEVEL == 2             ? MenuColor::Magenta
                : record.LEVEL == 3             ? MenuColor::DarkRed
                                                : MenuColor::Default;
            record.SELECTEDFG = record.LEVEL >= 1 && record.LEVEL <= 3 ? record.NORMALFG : MenuColor::Black;
        }
        benchmark::DoNotOptimize(records.data());
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (records.size() != MenuTable.size())
        state.SkipWithError("the peer did not build every row");
}
BENCHMARK(BuildTreeRights_peer)->Name("BuildTreeRights/peer")->Unit(benchmark::kMicrosecond);

}
