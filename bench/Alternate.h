#pragma once

// Alternating A/B runs, for the latency benchmarks: each iteration takes one
// sample of ours and one of the peer, in turn first, so that both meet the
// same moments of a shared machine. A benchmark named "<name>/ab" reports,
// per repetition, the median sample of each side as the counters "ours_us"
// and "peer_us" (a few samples that waited for a busy core move a mean, not
// a median); RatioReporter.h takes them as the pair "<name>/ours" and
// "<name>/peer". The time column is ours and the peer's sample together.

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

// `ours()` and `peer()` each take one sample and return its seconds, or a
// negative number when it failed: the benchmark then ends with an error,
// `failure`'s text when the sample left one there.
template <class Ours, class Peer>
void alternate(benchmark::State& state, Ours ours, Peer peer, const std::string* failure = nullptr)
{
    std::vector<double> o, p;
    o.reserve(static_cast<std::size_t>(state.max_iterations));
    p.reserve(static_cast<std::size_t>(state.max_iterations));
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (oursFirst) {
            a = ours();
            b = peer();
        } else {
            b = peer();
            a = ours();
        }
        oursFirst = !oursFirst;
        if (a < 0 || b < 0) {
            state.SkipWithError(failure && !failure->empty() ? failure->c_str() : "a sample failed");
            return;
        }
        o.push_back(a);
        p.push_back(b);
        state.SetIterationTime(a + b);
    }
    state.counters["ours_us"] = spreadOf(o).median * 1e6;
    state.counters["peer_us"] = spreadOf(p).median * 1e6;
}

}
