#!/bin/sh
# Profiles one benchmark with perf: scripts/profile.sh BUILD SUITE FILTER [SECONDS]
#   e.g. scripts/profile.sh build bench_runtime 'NotifyHot'
# Installs Debian's linux-perf when perf is missing (as root, or through
# password-less sudo). The benchmark runs on the first two allowed CPUs and
# perf samples those two CPUs system-wide with DWARF call graphs: following
# the process instead would add perf's own work to every thread START makes.
# The data goes to BUILD/profile/, and a flat report of the suite's own
# samples is printed.
set -eu
build=${1:?build folder}
suite=${2:?benchmark suite, e.g. bench_runtime}
filter=${3:?benchmark filter}
seconds=${4:-2}

if ! command -v perf >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo -n"; fi
    $as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends linux-perf
fi

# The first two CPUs this shell may run on ("0-3,8" lists 0 and 1).
cpus=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n' \
    | awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; c++) print c }' | head -2 | paste -sd, -)
out="$build/profile"
mkdir -p "$out"
data="$out/$(echo "$suite-$filter" | tr -c 'A-Za-z0-9_-' '_').data"

taskset -c "$cpus" "$build/bin/$suite" --benchmark_filter="$filter" \
    --benchmark_min_time=$((seconds + 2)) >/dev/null 2>&1 &
bench=$!
sleep 1
perf record -a -C "$cpus" --call-graph dwarf,16384 -o "$data" sleep "$seconds"
wait "$bench"
perf report -i "$data" --comm "$suite" --no-children --stdio -g none --sort dso,sym 2>/dev/null \
    | grep -v '^#' | grep -v '^$' | head -40
echo "perf data: $data"
