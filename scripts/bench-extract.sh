#!/bin/bash
# The parallel extraction benchmark: a Release build in build/bench, a folder
# of 16 archives of 50-100 MB each made by the project's own writers
# (benchmarks/make_extract_inputs.cpp; kept in build/bench/extract-inputs and
# made once), then "quorlend extract -q -j 1" against "-j N" (default: every
# core this process may use) on it, one after the other in the same run.
# The two alternate for ROUNDS rounds (default 2); the best time of each is
# compared. Prints every time, the speed-up and the cores; checks that both
# wrote the same files. Not part of the tests.
#   [ROUNDS=n] bench-extract.sh [N]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
cores=$(nproc)
jobs=${1:-$cores}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORLEND_BUILD_BENCHMARKS=ON -DQUORLEND_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quorlend make_extract_inputs -j 4 >/dev/null

inputs="$build/extract-inputs"
if [[ ! -f $inputs.complete ]]; then
    rm -rf "$inputs"
    echo "making the inputs in $inputs"
    "$build/benchmarks/make_extract_inputs" "$inputs"
    touch "$inputs.complete"
fi
echo "inputs: $(find "$inputs" -type f -name 'archive*' | wc -l) archives," \
    "$(du -sm --apparent-size "$inputs" | cut -f1) MB"

out="$build/extract-out"
tool="$build/tools/quorlend"
run() { # jobs folder
    rm -rf "$2"
    sync
    local start end
    start=$(date +%s.%N)
    "$tool" extract -q -j "$1" -o "$2" "$inputs"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
rounds=${ROUNDS:-2}
best_one="" best_all=""
for ((round = 1; round <= rounds; ++round)); do
    one=$(run 1 "$out-1")
    all=$(run "$jobs" "$out-$jobs")
    printf 'round %d: -j 1 %.2f s, -j %s %.2f s\n' "$round" "$one" "$jobs" "$all"
    diff -r "$out-1" "$out-$jobs" >/dev/null ||
        { echo "bench: -j 1 and -j $jobs wrote different files" >&2; exit 1; }
    [[ -z $best_one ]] || (($(echo "$one < $best_one" | bc))) && best_one=$one
    [[ -z $best_all ]] || (($(echo "$all < $best_all" | bc))) && best_all=$all
done
echo "written: $(du -sm --apparent-size "$out-1" | cut -f1) MB per run"
affinity=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //' || echo "?")
printf 'extract -j 1:  %.2f s\nextract -j %s: %.2f s\nspeed-up: %.2fx (nproc %s, affinity %s)\n' \
    "$best_one" "$jobs" "$best_all" "$(echo "$best_one / $best_all" | bc -l)" "$cores" "$affinity"
rm -rf "$out-1" "$out-$jobs"
