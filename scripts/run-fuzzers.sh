#!/bin/bash
# Runs every fuzz target (or those named) for a given time each and prints,
# per target, the executions, the coverage reached and the findings.
# Usage: scripts/run-fuzzers.sh [seconds per target, default 60] [target ...]
# Environment: QUORLEND_FUZZ_JOBS targets at a time (default 8),
# QUORLEND_FUZZ_BUILD the fuzz build folder (default build/fuzz).
# Corpora grow in build/fuzz/corpus/<target>; findings (crash-*, leak-*,
# oom-*, timeout-*) land in build/fuzz/findings/<target>. Exits 1 when any
# target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORLEND_FUZZ_BUILD:-$root/build/fuzz}
jobs=${QUORLEND_FUZZ_JOBS:-8}
seconds=${1:-60}
shift || true

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j8 >/dev/null
"$root/scripts/make-fuzz-seeds" "$build/seeds" >/dev/null

if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(cd "$build/fuzz" && ls fuzz_* | sort)
fi

dictionary_of() {
    case "$1" in
    fuzz_smssm_*) echo smssm ;;
    fuzz_vaf_*) echo vaf ;;
    fuzz_bin_*) echo bin ;;
    fuzz_vct_*) echo vct ;;
    fuzz_lzw_* | fuzz_diff_*) echo lzw ;;
    fuzz_bmp_*) echo bmp ;;
    fuzz_archive_round_trip) echo round-trip ;;
    esac
}

run_one() {
    local target=$1
    local corpus=$build/corpus/$target findings=$build/findings/$target
    mkdir -p "$corpus" "$findings" "$build/seeds/$target" "$build/logs"
    local dict=$root/fuzz/dict/$(dictionary_of "$target").dict
    local dict_option=()
    [ -f "$dict" ] && dict_option=(-dict="$dict")
    "$build/fuzz/$target" "${dict_option[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "$build/seeds/$target" \
        >"$build/logs/$target.log" 2>&1 || true
}
export -f run_one dictionary_of
export build root seconds
# Every input is written to a file and every detach saves the settings file
# (with an fsync): on a memory file system the targets run many times faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

found=0
printf '%-26s %12s %8s %8s %9s\n' target executions cov ft findings
for target in "${targets[@]}"; do
    log=$build/logs/$target.log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    findings=$(find "$build/findings/$target" -type f \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) | wc -l)
    [ "$findings" -gt 0 ] && found=1
    printf '%-26s %12s %8s %8s %9s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings"
done
[ "$found" -eq 0 ] || echo "findings: see $build/findings/<target>/ and $build/logs/<target>.log"
exit "$found"
