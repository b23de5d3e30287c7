#!/bin/bash
# The mount benchmark, in one run: a Release build in build/bench, its inputs
# made by the project's own writers (benchmarks/make_mount_inputs.cpp and,
# for reading, benchmarks/make_extract_inputs.cpp), then:
#   ls -lR of a mounted 100,000-member archive, once indexed (goal < 1 s);
#   find | wc -l on a mounted folder of 1,000 archives against the same on
#   the extracted tree (goal: within 2x);
#   cat of every member through the mount (-o cache=SIZE) against "quorlend
#   extract -j 1" of the same archive into a RAM-backed folder (/dev/shm;
#   goal: the mount at least 0.7x as fast), with the mount's RSS once the
#   archive is listed (its base) and at its peak (goal: within base + cache).
# Not part of the tests. Needs /dev/fuse.
#   [CACHE=64M] bench-mount.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
cache=${CACHE:-64M}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORLEND_BUILD_BENCHMARKS=ON -DQUORLEND_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quorlend make_mount_inputs make_extract_inputs -j 3 >/dev/null
quorlend="${QUORLEND:-$build/tools/quorlend}" # QUORLEND=another binary, to compare

inputs="$build/mount-inputs"
if [[ ! -f $inputs.complete ]]; then
    rm -rf "$inputs"
    "$build/benchmarks/make_mount_inputs" "$inputs"
    "$build/benchmarks/make_extract_inputs" "$inputs/read" 1
    touch "$inputs.complete"
fi
read_archive=$(find "$inputs/read" -type f -name 'archive*' | head -1)

work=$(mktemp -d /dev/shm/quorlend-bench-mount.XXXXXX)
mounts=()
cleanup() {
    for m in "${mounts[@]}"; do fusermount3 -u -z "$m" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
seconds() { # COMMAND...: its wall time, output dropped
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
mount_it() { # SOURCE POINT OPTIONS: the mount's pid in $mount_pid
    mkdir -p "$2"
    "$quorlend" mount -f -o "auto_unmount${3:+,$3}" "$1" "$2" 2>>"$work/messages" &
    mount_pid=$!
    mounts+=("$2")
    for _ in $(seq 200); do mountpoint -q "$2" && return 0; sleep 0.05; done
    echo "bench-mount: $1 did not mount" >&2
    exit 1
}

mount_it "$inputs/large.bin" "$work/large" ""
index=$(seconds ls "$work/large")
ls1=$(seconds ls -lR "$work/large")
ls2=$(seconds ls -lR "$work/large")
count=$(ls "$work/large" | wc -l)

mount_it "$inputs/many" "$work/many" ""
"$quorlend" extract -q -r "$inputs/many" -o "$work/many-extracted"
find_mount_first=$(seconds find "$work/many")
find_mount=$(seconds find "$work/many")
find_tree=$(seconds find "$work/many-extracted")
files_mount=$(find "$work/many" -type f | wc -l)
files_tree=$(find "$work/many-extracted" -type f | wc -l)

mount_it "$read_archive" "$work/read" "cache=$cache"
read_pid=$mount_pid
ls -l "$work/read" >/dev/null # indexed, as extract indexes first too
base=$(awk '/VmRSS/ {print $2}' "/proc/$read_pid/status")
extract_time=$(seconds "$quorlend" extract -q -j 1 "$read_archive" -o "$work/read-extracted")
read_time=$(seconds sh -c "cat '$work/read'/* > /dev/null")
bytes=$(du -sb --apparent-size "$work/read-extracted" | cut -f1)
peak=$(awk '/VmHWM/ {print $2}' "/proc/$read_pid/status")
same=yes
for f in "$work/read-extracted"/*; do
    cmp -s "$f" "$work/read/$(basename "$f")" || same=no
done

printf '%-58s %s\n' "what" "figure"
printf '%-58s %s\n' "large.bin: members listed" "$count"
printf '%-58s %.3f s\n' "large.bin: first ls (indexing, names)" "$index"
printf '%-58s %.3f s, again %.3f s (goal < 1 s)\n' "large.bin: ls -lR once indexed" "$ls1" "$ls2"
printf '%-58s %.3f s first, %.3f s again\n' "find, mounted folder of 1,000 archives ($files_mount files)" \
    "$find_mount_first" "$find_mount"
printf '%-58s %.3f s (ratio %.2f, goal <= 2)\n' "find, extracted tree ($files_tree files)" "$find_tree" \
    "$(echo "$find_mount / $find_tree" | bc -l)"
printf '%-58s %.3f s\n' "extract -j 1 to /dev/shm ($((bytes / 1000000)) MB)" "$extract_time"
printf '%-58s %.3f s (speed %.2fx of extract, goal >= 0.7)\n' "cat of every member through the mount" \
    "$read_time" "$(echo "$extract_time / $read_time" | bc -l)"
printf '%-58s %s\n' "every member read equals the extracted file" "$same"
bound=$(numfmt --from=iec "${cache^^}")
printf '%-58s %s KiB\n' "RSS of the reading mount, listed, nothing read" "$base"
printf '%-58s %s KiB, %s over base (goal <= %s KiB, cache %s)\n' "peak RSS of the reading mount" \
    "$peak" "$((peak - base))" "$((bound / 1024))" "$cache"
