#!/bin/sh
# Builds nothing: runs every benchmark suite of an existing build. Each suite
# runs its benchmarks several times in a shuffled order (ours and the peer
# interleaved in one process) and ends with the ratio ours / peer of every
# pair: the median of the per-repetition ratios and their spread. The
# outputs, and the ratios as a Markdown table, go to <build>/bench-results/.
# Then a bounded load run, not timed against anything: many desks on one
# private PostgreSQL server (bench_desks), its figures beside the ratios.
#   BENCH_REPETITIONS (default 10)  BENCH_MIN_TIME (seconds, default 0.1)
#   BENCH_DESKS (default 200)       BENCH_ROUNDS (default 20)
set -eu
build=${1:-build}
out="$build/bench-results"
mkdir -p "$out"
markdown="$out/ratios.md"
{
    echo "| pair | ours median [min–max] | peer median [min–max] | ratio (median) | ratio min–max | ratio IQR | n |"
    echo "|---|---|---|---|---|---|---|"
} >"$markdown"
export QURVO_BENCH_MARKDOWN="$markdown"
start=$(date +%s)
for suite in bench_runtime bench_server bench_qt bench_program bench_login; do
    echo "== $suite"
    "$build/bin/$suite" --benchmark_repetitions="${BENCH_REPETITIONS:-10}" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" | tee "$out/$suite.txt"
done
echo "== bench_desks"
"$build/bin/bench_desks" "${BENCH_DESKS:-200}" "${BENCH_ROUNDS:-20}" | tee "$out/bench_desks.txt"
end=$(date +%s)
echo
echo "== every ratio, on $(nproc) cores, in $((end - start)) s"
cat "$markdown"
echo
echo "== many desks on one server (bench_desks)"
cat "$out/bench_desks.txt"
