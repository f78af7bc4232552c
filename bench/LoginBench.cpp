// What the first refusal of a new process costs: a name nobody has beside a
// known name with a wrong password. Each sample is a process of its own
// (this program, started again with --once), so that whatever a process
// makes on its first attempt is counted; the child reports the time of its
// one LOGIN. Refusals answer without their usual wait here (the setting
// rechazo_espera_ms is 0), so that only the work of the check is compared.

#include "Alternate.h"
#include "RatioReporter.h"

#include "dolki/Accounts.h"
#include "dolki/DolkiAdmin.h"
#include "dolki/Login.h"
#include "raxo/Raxo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string g_self;
std::string g_database;

// One refusal in a new process, its seconds (negative when it failed).
double refusalIn(const char* name)
{
    const std::string command = g_self + " --once " + g_database + " " + name;
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return -1;
    double seconds = -1;
    if (std::fscanf(child, "%lf", &seconds) != 1)
        seconds = -1;
    return ::pclose(child) == 0 ? seconds : -1;
}

void FirstRefusal(benchmark::State& state)
{
    bench::alternate(
        state, [] { return refusalIn("nadie"); }, [] { return refusalIn("consultas"); });
}
BENCHMARK(FirstRefusal)->Name("FirstRefusalUnknownNameVsKnown/ab")->UseManualTime()->Iterations(12);

int once(const char* database, const char* name)
{
    raxo::setDatabasePath(database);
    const auto began = std::chrono::steady_clock::now();
    const auto result = dolki::LOGIN(name, "no-es-la-clave");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    if (result || result.error().code != DolkiError::Refused)
        return 1;
    std::printf("%.9f\n", took.count());
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0)
        return once(argv[2], argv[3]);
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    char folder[] = "/tmp/qurvo-bench-login-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    g_database = std::string(folder) + "/qurvo.db";
    raxo::setDatabasePath(g_database);
    if (!dolki::ensureDemoData() || !dolki::changeSetting(dolki::Actor::program(), "rechazo_espera_ms", "0")) {
        std::fprintf(stderr, "bench_login: cannot make the database in %s\n", folder);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
