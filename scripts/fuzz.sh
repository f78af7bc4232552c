#!/bin/bash
# Runs every libFuzzer program of a fuzzing build for a bounded time.
#   fuzz.sh BUILD SECONDS [JOBS]
# Each program starts from its corpus in fuzz/corpus/<target>/ (kept in the
# tree, never written to here) and writes new inputs into a scratch folder.
# An input that breaks a property is kept in BUILD/fuzz-findings/ and fails
# the run; copy it into the corpus (and write it as a test) to keep it.
# Prints the executions and the coverage each program reached.
set -eu
build="$1"
seconds="$2"
jobs="${3:-$(nproc 2>/dev/null || echo 2)}"
here="$(cd "$(dirname "$0")/.." && pwd)"
findings="$build/fuzz-findings"
work="$build/fuzz-work"
rm -rf "$work"
mkdir -p "$findings" "$work"

run_one() {
    name="$1"
    mkdir -p "$work/$name"
    status=0
    "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$work/$name" "$here/fuzz/corpus/$name" \
        > "$work/$name.log" 2>&1 || status=$?
    echo "$status" > "$work/$name.status"
}

targets=$(cd "$here/fuzz/corpus" && ls)
running=0
for name in $targets; do
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
printf '%-12s %12s %10s %8s %s\n' target executions per-second edges result
for name in $targets; do
    log="$work/$name.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    edges=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' "$log" | tail -1)
    status=$(cat "$work/$name.status")
    result=ok
    if [ "$status" -ne 0 ]; then
        result="FAILED (status $status)"
        failed=1
    fi
    printf '%-12s %12s %10s %8s %s\n' "$name" "${runs:-?}" "${speed:-?}" "${edges:-?}" "$result"
done

if [ "$failed" -ne 0 ]; then
    for name in $targets; do
        if [ "$(cat "$work/$name.status")" -ne 0 ]; then
            echo "==== fuzz_$name"
            grep -v '^#[0-9]' "$work/$name.log" | tail -40
        fi
    done
    echo "error: a fuzz target found an input that breaks its property; it is kept in $findings" >&2
    exit 1
fi
