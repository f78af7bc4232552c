// Runs the registered benchmarks and, after the usual table, prints for
// every pair "<name>/ours" and "<name>/peer" the ratio ours / peer of their
// time per iteration (and of any counter both report), so that a reader sees
// at a glance what our layer costs over the plain way of doing the same.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct Figures {
    double nsPerIteration = 0;
    std::map<std::string, double> counters;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Figures f;
            f.nsPerIteration = run.GetAdjustedRealTime() * toNanoseconds(run.time_unit);
            for (const auto& [name, counter] : run.counters)
                f.counters[name] = counter.value;
            m_figures[run.benchmark_name()] = f;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %14s %14s %8s\n", "pair", "ours", "peer", "ratio");
        for (const auto& [name, ours] : m_figures) {
            auto slash = name.rfind("/ours");
            if (slash == std::string::npos)
                continue;
            std::string base = name.substr(0, slash);
            std::string rest = name.substr(slash + 5);
            auto peer = m_figures.find(base + "/peer" + rest);
            if (peer == m_figures.end())
                continue;
            std::printf("%-40s %11.0f ns %11.0f ns %8.2f\n", (base + rest).c_str(), ours.nsPerIteration,
                peer->second.nsPerIteration, ours.nsPerIteration / peer->second.nsPerIteration);
            for (const auto& [counter, value] : ours.counters) {
                auto other = peer->second.counters.find(counter);
                if (other == peer->second.counters.end() || other->second == 0)
                    continue;
                std::printf("%-40s %14.0f %14.0f %8.2f\n", ("  " + counter).c_str(), value, other->second,
                    value / other->second);
            }
        }
    }

private:
    static double toNanoseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }

    std::map<std::string, Figures> m_figures;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
