#!/bin/sh
# A packager's build needs neither GoogleTest nor Google Benchmark: with
# BUILD_TESTING and QURVO_BUILD_BENCH off the tree configures on a machine
# where CMake can find neither, and generates no test and no benchmark.
# With either switched on, the same machine refuses to configure, naming the
# framework that is missing, so the first case shows what it claims.
#
#   PackagerConfigure.sh SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER
. "$(dirname "$0")/common.sh"
source=$1
generator=$2
cc=$3
cxx=$4

# case       BUILD_TESTING  QURVO_BUILD_BENCH  missing (empty: configures)
while read -r name testing bench missing; do
    status=0
    cmake -S "$source" -B "$work/$name" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DBUILD_TESTING="$testing" -DQURVO_BUILD_BENCH="$bench" > "$work/$name.log" 2>&1 || status=$?
    if [ -z "$missing" ]; then
        if [ "$status" -ne 0 ]; then
            fail "$name: configure failed: $(grep -A5 'CMake Error' "$work/$name.log")"
            continue
        fi
        # Nothing to build or run from either framework.
        if grep -l -i -e gtest -e gmock -e 'benchmark::' -e libbenchmark -r "$work/$name" \
            --include=build.ninja --include=Makefile --include='*.make' > "$work/found" 2>/dev/null; then
            fail "$name: the build still names a test framework in $(cat "$work/found")"
        fi
        (cd "$work/$name" && ctest -N) > "$work/$name.ctest" 2>&1 || true
        grep -q "Total Tests: [1-9]" "$work/$name.ctest" && fail "$name: tests are defined: $(cat "$work/$name.ctest")"
    elif [ "$status" -eq 0 ]; then
        fail "$name: configured although $missing could not be found"
    elif ! grep -q "find_package for module $missing called with REQUIRED" "$work/$name.log"; then
        fail "$name: failed, but not for want of $missing: $(grep -A5 'CMake Error' "$work/$name.log")"
    fi
done <<TABLE
packager   OFF OFF
tests      ON  OFF GTest
benchmarks OFF ON  benchmark
TABLE

finish
