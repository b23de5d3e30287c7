#!/bin/sh
# Builds the benchmarks in Release (build/bench) and runs them (single-threaded).
# Extra arguments go to the benchmark programs (e.g. --benchmark_filter=Decode).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORLEND_BUILD_BENCHMARKS=ON -DQUORLEND_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j8
# QUORLEND_BENCH_CPU=n pins the programs to one core (on a quiet machine).
pin=""
if [ -n "${QUORLEND_BENCH_CPU:-}" ] && command -v taskset >/dev/null 2>&1; then
    pin="taskset -c $QUORLEND_BENCH_CPU"
fi
for program in "$build"/benchmarks/*_benchmarks; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    $pin "$program" "$@"
done
