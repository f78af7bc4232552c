#pragma once

// The console table of Google Benchmark, followed by, for every pair
// "<name>/ours" and "<name>/peer", the ratio ours / peer of their time per
// iteration (and of any counter both report), so that a reader sees at a
// glance what our layer costs over the plain way of doing the same. With
// repetitions the medians are compared.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a saved run reads as plain text.
    RatioReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            // Repeated runs (--benchmark_repetitions) compare their medians,
            // which a busy machine disturbs less than any single run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string name = run.run_name.str();
            Figures& f = m_figures[name];
            if (f.median && !median)
                continue;
            f.median = median;
            f.nsPerIteration = run.GetAdjustedRealTime() * toNanoseconds(run.time_unit);
            f.counters.clear();
            for (const auto& [counter, value] : run.counters)
                f.counters[counter] = value.value;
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
            std::string pair = base + rest + (ours.median && peer->second.median ? " (median)" : "");
            std::printf("%-40s %11.0f ns %11.0f ns %8.2f\n", pair.c_str(), ours.nsPerIteration,
                peer->second.nsPerIteration, ours.nsPerIteration / peer->second.nsPerIteration);
            for (const auto& [counter, value] : ours.counters) {
                auto other = peer->second.counters.find(counter);
                if (other == peer->second.counters.end() || other->second == 0)
                    continue;
                std::printf("%-40s %14.0f %14.0f %8.2f\n", ("  " + counter).c_str(), value, other->second,
                    value / other->second);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Figures {
        bool median = false;
        double nsPerIteration = 0;
        std::map<std::string, double> counters;
    };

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
