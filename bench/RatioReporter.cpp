/*
 * Gathers each benchmark run's time and counters by name and repetition, then prints how ours
 * compares with the peer. ReportRuns stores the figures in m_samples while the base class prints a
 * reduced table. Finalize, called once the runs are over, matches the "/ours" names with their
 * "/peer" names and hands each pair to printPair. There compare divides the figures repetition by
 * repetition and spreadOf condenses them to a median and quartiles.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace bench {

namespace {

// Factor from a run's own unit to nanoseconds, the common unit of nsPerIteration: 2.5 in
// microseconds becomes 2500. The default covers nanoseconds.
double toNanoseconds(benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kSecond: return 1e9;
    case benchmark::kMillisecond: return 1e6;
    case benchmark::kMicrosecond: return 1e3;
    default: return 1;
    }
}

// Linear interpolation between the closest ranks of sorted samples.
double quantile(const std::vector<double>& sorted, double q)
{
    // Needs at least one sample, since size() - 1 would wrap on an empty vector; spreadOf returns
    // before that. For 1, 2, 3, 4 and q = 0.25 the position is 0.75, giving 1 + (2 - 1) * 0.75 =
    // 1.75.
    double at = q * static_cast<double>(sorted.size() - 1);
    auto below = static_cast<std::size_t>(std::floor(at));
    // Keeps the upper index in range when the position is the last sample, as with a single one.
    std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

// Takes the largest unit that leaves a value of at least 1, with three significant digits: 1234567
// becomes "1.23 ms".
std::string duration(double ns)
{
    char buf[32];
    if (ns >= 1e9)
        std::snprintf(buf, sizeof buf, "%.3g s", ns / 1e9);
    else if (ns >= 1e6)
        std::snprintf(buf, sizeof buf, "%.3g ms", ns / 1e6);
    else if (ns >= 1e3)
        std::snprintf(buf, sizeof buf, "%.3g us", ns / 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.3g ns", ns);
    return buf;
}

// Has the same signature as duration, so that printPair can take either as its format.
std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

std::string ratio(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Ratios of the repetitions both sides have, and the median of each side.
struct Compared {
    Spread ours;
    Spread peer;
    Spread ratio;
    // While false, ratio stays all zeros and printPair shows "-" in its place.
    bool ratioDefined = false;
};

Compared compare(const std::map<long, double>& ours, const std::map<long, double>& peer)
{
    std::vector<double> o, p, r;
    for (const auto& [rep, v] : ours)
        o.push_back(v);
    for (const auto& [rep, v] : peer)
        p.push_back(v);
    // A peer figure of zero or less (a heap that did not grow) has no ratio.
    bool defined = !peer.empty();
    // Pairs by repetition index, not by position. Ours 10 and 12 against peer 5 and 4 give ratios
    // 2 and 3, median 2.5, whereas dividing the medians would give 11 / 4.5 = 2.44. Repetitions
    // the peer lacks are left out.
    for (const auto& [rep, v] : ours) {
        auto other = peer.find(rep);
        if (other == peer.end())
            continue;
        if (other->second <= 0) {
            // One such figure withdraws the ratio for the whole pair, even if other repetitions
            // could be divided.
            defined = false;
            continue;
        }
        r.push_back(v / other->second);
    }
    Compared c;
    c.ours = spreadOf(o);
    c.peer = spreadOf(p);
    c.ratioDefined = defined && !r.empty();
    if (c.ratioDefined)
        c.ratio = spreadOf(r);
    return c;
}

// A run's name without "/iterations:N", which a pair's two sides may set
// differently (a side doing more per iteration runs fewer of them).
std::string pairKey(const std::string& name)
{
    std::string key = name;
    for (auto at = key.find("/iterations:"); at != std::string::npos; at = key.find("/iterations:")) {
        // The search starts past the slash at `at`, to find where the next part begins.
        // "StartToFirstLine/ab/iterations:300/manual_time" becomes
        // "StartToFirstLine/ab/manual_time"; with no further slash the rest of the name goes.
        auto end = key.find('/', at + 1);
        key.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return key;
}

}

// Takes its samples by value because it sorts them. No samples give zeros with n = 0.
Spread spreadOf(std::vector<double> samples)
{
    Spread s;
    s.n = samples.size();
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.median = quantile(samples, 0.5);
    s.q1 = quantile(samples, 0.25);
    s.q3 = quantile(samples, 0.75);
    s.min = samples.front();
    s.max = samples.back();
    return s;
}

// Colours only on a terminal, so that a saved run reads as plain text.
RatioReporter::RatioReporter()
    : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular)
{
    if (const char* path = std::getenv("QURVO_BENCH_MARKDOWN"))
        m_markdown = path;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const auto& run : runs) {
        // Single repetitions of a repeated benchmark are recorded below but not shown; its median
        // aggregate stands for them in the table.
        const bool repeated = run.repetitions > 1;
        if (run.run_type == Run::RT_Aggregate) {
            // The median alone: the ratios below carry the spread.
            if (run.aggregate_name == "median")
                shown.push_back(run);
            continue;
        }
        if (!repeated)
            shown.push_back(run);
        // A failed run has no usable figures, so it never enters m_samples.
        if (run.error_occurred)
            continue;
        const std::string name = pairKey(run.run_name.str());
        // A negative index is stored as repetition 0.
        const long rep = static_cast<long>(std::max<int64_t>(run.repetition_index, 0));
        // Alternating A/B runs (Alternate.h) carry both sides in one run:
        // "ours_us"/"peer_us" their times, "ours_<c>"/"peer_<c>" a counter c.
        auto ab = name.find("/ab");
        if (ab != std::string::npos && run.counters.count("ours_us") && run.counters.count("peer_us")) {
            // Splits one run into the two names Finalize looks for: "NotifyHot/ab/manual_time" is
            // stored under "NotifyHot/ours/manual_time" and "NotifyHot/peer/manual_time".
            const std::string base = name.substr(0, ab), rest = name.substr(ab + 3);
            // Inserting the peer's entry leaves this reference valid, as std::map does not move
            // its elements.
            Samples& ours = m_samples[base + "/ours" + rest];
            Samples& peer = m_samples[base + "/peer" + rest];
            for (const auto& [counter, value] : run.counters) {
                if (!counter.starts_with("ours_"))
                    continue;
                const std::string figure = counter.substr(5);
                auto other = run.counters.find("peer_" + figure);
                if (other == run.counters.end())
                    continue;
                if (figure == "us") {
                    // Microseconds to nanoseconds, to match the times of plain runs.
                    ours.nsPerIteration[rep] = value.value * 1e3;
                    peer.nsPerIteration[rep] = other->second.value * 1e3;
                } else {
                    ours.counters[figure][rep] = value.value;
                    peer.counters[figure][rep] = other->second.value;
                }
            }
            continue;
        }
        Samples& s = m_samples[name];
        s.nsPerIteration[rep] = run.GetAdjustedRealTime() * toNanoseconds(run.time_unit);
        for (const auto& [counter, value] : run.counters)
            s.counters[counter][rep] = value.value;
    }
    ConsoleReporter::ReportRuns(shown);
}

void RatioReporter::printPair(const std::string& pair, const Samples& ours, const Samples& peer)
{
    // Opened for appending once per pair, so rows add to what the file already holds. If it cannot
    // be opened, only the Markdown rows are dropped.
    FILE* md = m_markdown.empty() ? nullptr : std::fopen(m_markdown.c_str(), "a");
    auto row = [&](const std::string& label, const std::string& mdLabel, const Compared& c,
                   std::string (*format)(double)) {
        std::string spread = c.ratioDefined ? ratio(c.ratio.min) + "–" + ratio(c.ratio.max) : "-";
        std::string iqr = c.ratioDefined ? ratio(c.ratio.q1) + "–" + ratio(c.ratio.q3) : "-";
        std::string median = c.ratioDefined ? ratio(c.ratio.median) : "-";
        std::printf("%-44s %11s %11s %7s %13s %13s %3zu\n", label.c_str(), format(c.ours.median).c_str(),
            format(c.peer.median).c_str(), median.c_str(), spread.c_str(), iqr.c_str(),
            c.ratio.n ? c.ratio.n : c.ours.n);
        if (md) {
            std::fprintf(md, "| %s | %s [%s–%s] | %s [%s–%s] | %s | %s | %s | %zu |\n", mdLabel.c_str(),
                format(c.ours.median).c_str(), format(c.ours.min).c_str(), format(c.ours.max).c_str(),
                format(c.peer.median).c_str(), format(c.peer.min).c_str(), format(c.peer.max).c_str(), median.c_str(),
                spread.c_str(), iqr.c_str(), c.ratio.n ? c.ratio.n : c.ours.n);
        }
    };
    row(pair, pair, compare(ours.nsPerIteration, peer.nsPerIteration), duration);
    // Counters that only one side reports get no row.
    for (const auto& [counter, values] : ours.counters) {
        auto other = peer.counters.find(counter);
        if (other == peer.counters.end())
            continue;
        row("  " + counter, pair + " " + counter, compare(values, other->second), number);
    }
    if (md)
        std::fclose(md);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\nours / peer: medians of each side, the median of the per-repetition ratios, their spread\n");
    std::printf("%-44s %11s %11s %7s %13s %13s %3s\n", "pair", "ours", "peer", "ratio", "min–max", "IQR", "n");
    // Walks from our side: names without "/ours", and pairs whose peer was not recorded, print
    // nothing here.
    for (const auto& [name, samples] : m_samples) {
        auto slash = name.find("/ours");
        if (slash == std::string::npos)
            continue;
        const std::string base = name.substr(0, slash);
        // Skips the five characters of "/ours"; what follows must be the same in the peer's name.
        const std::string rest = name.substr(slash + 5);
        auto peer = m_samples.find(base + "/peer" + rest);
        if (peer == m_samples.end())
            continue;
        printPair(base, samples, peer->second);
    }
    std::fflush(stdout);
}

}
