#!/bin/bash
# Counts the system calls of the archive calls as a viewer makes them: the
# first GetArchiveInfo of a 2,000-member archive, then GetFile of every
# member of the cached archive (benchmarks/call_counts.cpp), natively and
# through QUORLEND.SPI under Wine, for BIN and VAF. Each run goes under
# strace; the counts are those between the program's markers. Under Wine a
# file is opened by the wineserver (its openat of the archive) and handed to
# the viewer's process, whose reads include the replies of its server
# requests. Times come from the runs without strace.
#
#   scripts/measure-call-counts.sh   (after building the native and win32 presets)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$root/build/native/benchmarks/call_counts
win32=$root/build/win32
host=$win32/tests/win32/call_counts.exe
spi="Z:$(printf '%s' "$win32/plugin/QUORLEND.SPI" | tr / '\\')"
for program in "$native" "$host"; do
    [[ -x $program || -f $program ]] || { echo "build the native and win32 presets first ($program)" >&2; exit 1; }
done
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 1; }
traces=$(mktemp -d)
trap 'rm -rf "$traces"' EXIT

# count FILE FROM TO: system calls by name in FILE between the marker lines.
count() {
    awk -v from="@@$2" -v to="@@$3" '
        index($0, from) { on = 1; next }
        index($0, to) { on = 0 }
        on && match($0, /^([0-9]+ )?[0-9.]+ [a-z0-9_]+\(/) {
            name = substr($0, RSTART, RLENGTH - 1); sub(/^([0-9]+ )?[0-9.]+ /, "", name); n[name]++ }
        END { for (k in n) printf "%s=%d ", k, n[k]; print "" }' "$1"
}
# stamp FILE MARKER: the time of the marker's line.
stamp() { grep -F "@@$2" "$1" | head -1 | awk '{ print $1 }'; }
# opens FILE... FROM TO NAME: openat calls of NAME in the files between two times.
opens() {
    local from=$1 to=$2 name=$3
    shift 3
    cat "$@" | awk -v a="$from" -v b="$to" -v name="$name" \
        '$1 >= a && $1 <= b && /openat\(/ && index($0, name)' | wc -l
}

for kind in bin vaf; do
    echo "== $kind, natively"
    "$native" $kind 2>/dev/null
    strace -f -ttt -o "$traces/native" "$native" $kind >/dev/null 2>&1 || true
    echo "  first GetArchiveInfo: $(count "$traces/native" listing-begin listing-end)"
    echo "  2000 GetFile calls:   $(count "$traces/native" calls-begin calls-end)"

    echo "== $kind, QUORLEND.SPI under Wine"
    "$root/cmake/wine-run.sh" "$win32" "$host" $kind "$spi" 2>/dev/null
    # The wineserver started under strace, so that its opens are seen, and
    # stopped at the end, so that strace does not wait for it.
    "$root/cmake/wine-run.sh" "$win32" --stop
    rm -rf "$traces/wine" && mkdir "$traces/wine"
    strace -f -ff -ttt -o "$traces/wine/t" bash -c \
        "'$root/cmake/wine-run.sh' '$win32' '$host' $kind '$spi'; '$root/cmake/wine-run.sh' '$win32' --stop" \
        >"$traces/wine.out" 2>&1 || true
    viewer=$(grep -l -F "@@calls-begin" "$traces"/wine/t.* | head -1)
    echo "  first GetArchiveInfo, viewer's process: $(count "$viewer" listing-begin listing-end)"
    echo "    archive opens (wineserver): $(opens "$(stamp "$viewer" listing-begin)" \
        "$(stamp "$viewer" listing-end)" "every.$kind" "$traces"/wine/t.*)"
    echo "  2000 GetFile calls, viewer's process: $(count "$viewer" calls-begin calls-end)"
    echo "    archive opens (wineserver): $(opens "$(stamp "$viewer" calls-begin)" \
        "$(stamp "$viewer" calls-end)" "every.$kind" "$traces"/wine/t.*)"
done
