// Opening the application's database as a data file does, beside the plain
// SQLite open it grew from:
//   DatabaseOpen   FileManager Open + Close of VCO: the file's checks, the
//                  marking, the migrations table and every part's tables
//                  and columns read, the file's own table checked
//                                              vs  sqlite3_open_v2, the schema read, VCO's
//                                                  columns prepared, sqlite3_close

#include "ScratchFolder.h"

#include "classlib/FileManager.h"
#include "raxo/Raxo.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One database for the run, made and brought up to date before timing.
const std::string& databaseFile()
{
    static const std::string path = [] {
        if (bench::scratchFolder().empty())
            return std::string();
        std::string file = (bench::scratchFolder() / "qurvo.db").string();
        raxo::setDatabasePath(file);
        FileManager first("VCO");
        first.Open();
        first.Close();
        return file;
    }();
    return path;
}

void DatabaseOpen_ours(benchmark::State& state)
{
    if (databaseFile().empty()) {
        state.SkipWithError("no temporary folder for the database");
        return;
    }
    FileManager vco("VCO");
    for (auto _ : state) {
        if (vco.Open() != 0)
            state.SkipWithError("Open failed");
        vco.Close();
    }
}
BENCHMARK(DatabaseOpen_ours)->Name("DatabaseOpen/ours");

void DatabaseOpen_peer(benchmark::State& state)
{
    const std::string& file = databaseFile();
    if (file.empty()) {
        state.SkipWithError("no temporary folder for the database");
        return;
    }
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, record FROM \"VCO\" LIMIT 0", -1, &statement, nullptr);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
}
BENCHMARK(DatabaseOpen_peer)->Name("DatabaseOpen/peer");

}
