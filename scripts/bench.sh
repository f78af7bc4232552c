#!/bin/sh
# Builds nothing: runs every benchmark suite of an existing build. Each suite
# runs its benchmarks several times in a shuffled order (ours and the peer
# interleaved in one process) and ends with the ratio ours / peer of every
# pair: the median of the per-repetition ratios and their spread. The
# outputs, and the ratios as a Markdown table, go to <build>/bench-results/.
# Then many desks, each a process, on one private PostgreSQL server
# (bench_desks), ours beside raw libpq desks: its table goes beside the
# ratios, in <build>/bench-results/desks.md.
#   BENCH_REPETITIONS (default 10)  BENCH_MIN_TIME (seconds, default 0.1)
#   BENCH_DESKS (default "1 10 50 200")  BENCH_ROUNDS (default 10)
#   BENCH_PAUSE_MS (default 500)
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
for suite in bench_runtime bench_server bench_qt bench_opening bench_program bench_login; do
    echo "== $suite"
    "$build/bin/$suite" --benchmark_repetitions="${BENCH_REPETITIONS:-10}" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" | tee "$out/$suite.txt"
done
echo "== bench_desks"
# shellcheck disable=SC2086 # the sizes are words
QURVO_DESKS_MARKDOWN="$out/desks.md" "$build/bin/bench_desks" "${BENCH_ROUNDS:-10}" "${BENCH_PAUSE_MS:-500}" \
    ${BENCH_DESKS:-1 10 50 200} | tee "$out/bench_desks.txt"
end=$(date +%s)
echo
echo "== every ratio, on $(nproc) cores, in $((end - start)) s"
cat "$markdown"
echo
echo "== many desks, each a process, on one server (bench_desks)"
cat "$out/desks.md"
