#!/bin/sh
# Instructions per LZW code, from perf stat (Debian linux-perf): each input's
# decoder run at two run counts, the difference divided by the codes of the
# extra runs, so that making the input does not count. Two columns: all
# instructions (-e instructions), and those in user space alone
# (instructions:u), which do not move from run to run; the kernel's share
# (page faults, the file read, the scheduler) varies by a few per code. Modes: "loop" (the
# code loop alone, as BM_ExpandInMemory) and "member" (DecodeMember through a
# file, as BM_DecodeMember).
#   scripts/count-lzw-instructions.sh [loop|member ...]
# Builds build/bench in Release first; QUORLEND_BENCH_BUILD=dir uses the
# lzw_code_count of another build tree instead (nothing is built).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${QUORLEND_BENCH_BUILD:-}" ]; then
    program="$QUORLEND_BENCH_BUILD/benchmarks/lzw_code_count"
else
    build="$root/build/bench"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQUORLEND_BUILD_BENCHMARKS=ON -DQUORLEND_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j6 --target lzw_code_count >/dev/null
    program="$build/benchmarks/lzw_code_count"
fi
modes=${*:-loop member}
few=1
many=4
count() { # kind runs mode -> "instructions user-instructions codes"
    out=$(perf stat -x, -e instructions -e instructions:u "$program" "$1" "$2" "$3" 2>&1) || {
        echo "$out" >&2
        exit 1
    }
    all=$(echo "$out" | awk -F, '$3 == "instructions" { print $1 }')
    user=$(echo "$out" | awk -F, '$3 == "instructions:u" { print $1 }')
    codes=$(echo "$out" | awk '/^codes per run:/ { print $4 }')
    echo "$all $user $codes"
}
for mode in $modes; do
    for kind in text image random; do
        set -- $(count "$kind" $few "$mode")
        low=$1
        lowUser=$2
        set -- $(count "$kind" $many "$mode")
        awk -v low="$low" -v high="$1" -v lowUser="$lowUser" -v highUser="$2" -v codes="$3" \
            -v runs=$((many - few)) -v name="$mode $kind" 'BEGIN {
                printf "%-14s %6.1f instructions per code, %6.1f in user space (%d codes a run)\n",
                       name, (high - low) / runs / codes, (highUser - lowUser) / runs / codes, codes }'
    done
done
