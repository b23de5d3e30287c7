#!/bin/bash
# The LZW encoder against ncompress's compress -c, both as processes on the
# same 16 MiB inputs (text and image rows), in one run: ROUNDS rounds
# (default 9), the two one after the other in each round (the order swapped
# every round), pinned to core CPU (default 2); the medians, the lowest and
# highest times and the per-round ratios. Then the instructions of one run of
# each on each input, from perf stat -e instructions (and instructions:u); on
# a machine without counters, valgrind's count (cachegrind) beside them.
# BASELINE=path/to/another/lzw_encode_file races an older build in the same
# rounds; its output must equal ours byte for byte (the run fails if not).
# Builds build/bench in Release first. Not part of the tests.
#   [ROUNDS=n] [CPU=n] [BASELINE=program] bench-lzw-encode.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
rounds=${ROUNDS:-9}
cpu=${CPU:-2}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORLEND_BUILD_BENCHMARKS=ON -DQUORLEND_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 3 --target encoder_benchmarks lzw_encode_file >/dev/null
ours="$build/benchmarks/lzw_encode_file"
inputs="$build/lzw-encode-inputs"
mkdir -p "$inputs"

race=(--lzw_race="$rounds" --lzw_cpu="$cpu" --lzw_inputs="$inputs")
if [[ -n ${BASELINE:-} ]]; then
    race+=(--lzw_baseline="$(realpath "$BASELINE")")
fi
"$build/benchmarks/encoder_benchmarks" "${race[@]}"

echo
echo "instructions of one run (perf stat; <not supported> where the machine has no counters)"
printf '%-6s %-9s %16s %16s\n' input program instructions instructions:u
count() { # input program command...
    local input=$1 name=$2
    shift 2
    local out all user
    out=$(taskset -c "$cpu" perf stat -x, -e instructions -e instructions:u "$@" \
        <"$inputs/$input" 2>&1 >/dev/null) || {
        echo "$out" >&2
        exit 1
    }
    all=$(echo "$out" | awk -F, '$3 ~ /^instructions/ && $3 !~ /:u$/ { print $1 }')
    user=$(echo "$out" | awk -F, '$3 ~ /^instructions:u/ { print $1 }')
    # Without counters, valgrind's count of the instructions run (user space
    # only), when it is installed.
    local counted=""
    if [[ $user == "<not supported>" ]] && command -v valgrind >/dev/null; then
        counted=$(valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
            "$@" <"$inputs/$input" 2>&1 >/dev/null | awk '/I *refs:/ { gsub(",", "", $NF); print $NF }')
        counted="  valgrind: $counted"
    fi
    printf '%-6s %-9s %16s %16s%s\n' "$input" "$name" "$all" "$user" "$counted"
}
for input in text image; do
    count "$input" ours "$ours"
    count "$input" compress compress -c
    if [[ -n ${BASELINE:-} ]]; then
        count "$input" baseline "$BASELINE"
    fi
done
rm -rf "$inputs"
