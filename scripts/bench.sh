#!/bin/sh
# Builds and runs every benchmark suite; each prints its table and then the
# ratio ours / peer of every pair.
set -eu
build=${1:-build}
for b in "$build"/bin/bench_*; do
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2
done
