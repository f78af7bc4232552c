#pragma once

// The console table of Google Benchmark (the medians only, when a suite
// runs with repetitions), followed by, for every pair "<name>/ours" and
// "<name>/peer", the ratio ours / peer of their time per iteration and of
// every counter both report.
//
// Run with --benchmark_repetitions=N and
// --benchmark_enable_random_interleaving=true, the repetitions of every
// benchmark of the suite are shuffled together, so that ours and the peer
// meet the same moments of a busy machine. Repetition i of ours is divided
// by repetition i of the peer; the table shows the median of those ratios
// with their spread (lowest–highest and the middle half, the IQR), beside
// the median figures of each side.
//
// A benchmark "<name>/ab" that alternates the two sides itself (Alternate.h)
// gives both in one run, as the counters "ours_us" and "peer_us" (and any
// other figure c of both as "ours_c" and "peer_c").
//
// When the environment names a file in QURVO_BENCH_MARKDOWN, the same rows
// are appended to it as a Markdown table, for the README.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// The median and spread of a handful of samples.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
    double q1 = 0;
    double q3 = 0;
    std::size_t n = 0;
};
Spread spreadOf(std::vector<double> samples);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter();

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    // One benchmark's figures, by repetition.
    struct Samples {
        std::map<long, double> nsPerIteration;
        std::map<std::string, std::map<long, double>> counters;
    };

    void printPair(const std::string& pair, const Samples& ours, const Samples& peer);

    std::map<std::string, Samples> m_samples;
    std::string m_markdown;
};

}
