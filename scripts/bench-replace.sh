#!/bin/bash
# "quorlend replace" of one member in a 100 MB BIN archive beside its peers,
# taking turns for ROUNDS rounds (default 3) in one run: a plain cp of the
# archive, cp followed by an fsync of the copy (replace flushes its file to
# disk before renaming it, so this is the fair peer), dd with conv=fsync,
# and a create of the whole archive from its files (what a re-encode of
# every member costs). Replace should cost about the copy of the rest.
# Then the peak memory (maximum resident set, /usr/bin/time -v) of replace
# on this archive and on one of its first 10 members: it should not grow
# with the archive. With BEFORE=REVISION, the tool of that git revision is
# built as well (from `git archive`, in build/bench-before) and timed and
# measured beside this one. The archive (100 members of 1 MiB, text and
# noise, made once with "quorlend create"; nine in ten are noise) is kept in
# build/bench/replace-inputs. Prints every time, then one table of the best
# of each; checks the replaced member and an untouched one. Not part of the
# tests.
#   [ROUNDS=n] [BEFORE=revision] bench-replace.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
rounds=${ROUNDS:-3}
before_rev=${BEFORE:-}
build_tool() { # SOURCE BUILD
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQUORLEND_BUILD_BENCHMARKS=ON -DQUORLEND_BUILD_TESTS=OFF >/dev/null
    cmake --build "$2" --target quorlend -j 3 >/dev/null
}
build_tool "$root" "$build"
tool="$build/tools/quorlend"
before_tool=""
if [[ -n $before_rev ]]; then
    before_build="$root/build/bench-before"
    rm -rf "$before_build/src"
    mkdir -p "$before_build/src"
    git -C "$root" archive "$before_rev" | tar -x -C "$before_build/src"
    build_tool "$before_build/src" "$before_build/build"
    before_tool="$before_build/build/tools/quorlend"
    echo "before: $(git -C "$root" rev-parse --short "$before_rev") ($before_tool)"
fi

work="$build/replace-inputs"
archive="$work/big.bin"
small="$work/small.bin"
if [[ ! -f $work.complete ]]; then
    rm -rf "$work"
    mkdir -p "$work/files"
    echo "making the 100 MB archive in $work"
    python3 - "$work/files" <<'PY'
import os, random, sys
random.seed(20)
words = b"the translator edits a line and puts it back into the game ".split()
for i in range(100):
    path = os.path.join(sys.argv[1], "M%03d.DAT" % i)
    if i % 10:
        data = random.randbytes(1 << 20)
    else:
        data = b" ".join(random.choice(words) for _ in range(200000))[: 1 << 20]
    with open(path, "wb") as out:
        out.write(data)
PY
    (cd "$work/files" && "$tool" create -q -o "$archive" M*.DAT)
    touch "$work.complete"
fi
if [[ ! -f $small ]]; then
    (cd "$work/files" && "$tool" create -q -o "$small" M00?.DAT)
fi
echo "archive: $(stat -c %s "$archive") bytes, $("$tool" list "$archive" | wc -l) lines listed"
printf 'a new line for member 5\n' >"$work/new.txt"

seconds() { # command...
    local start end
    sync
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
copy_and_fsync() { cp "$archive" "$work/copy.bin" && sync "$work/copy.bin"; }
dd_fsync() { dd if="$archive" of="$work/copy.bin" bs=1M conv=fsync status=none; }
create_all() { (cd "$work/files" && "$tool" create -q -o "$work/recreated.bin" M*.DAT); }

rows=(replace)
[[ -n $before_tool ]] && rows+=(replace-before)
rows+=(cp cp+fsync dd-fsync create-all)
declare -A best=()
for ((r = 1; r <= rounds; ++r)); do
    line="round $r:"
    for row in "${rows[@]}"; do
        rm -f "$work/replaced.bin" "$work/copy.bin" "$work/recreated.bin"
        case $row in
        replace) t=$(seconds "$tool" replace -q "$archive" M005.DAT="$work/new.txt" -o "$work/replaced.bin") ;;
        replace-before) t=$(seconds "$before_tool" replace -q "$archive" M005.DAT="$work/new.txt" -o "$work/replaced.bin") ;;
        cp) t=$(seconds cp "$archive" "$work/copy.bin") ;;
        cp+fsync) t=$(seconds copy_and_fsync) ;;
        dd-fsync) t=$(seconds dd_fsync) ;;
        create-all) t=$(seconds create_all) ;;
        esac
        line+=" $row $t s,"
        if [[ -z ${best[$row]:-} ]] || (($(echo "$t < ${best[$row]}" | bc))); then best[$row]=$t; fi
    done
    echo "${line%,}"
done

# Peak memory of one replace: kilobytes of the maximum resident set.
peak_kb() { # tool archive
    rm -f "$work/replaced.bin"
    /usr/bin/time -v "$1" replace -q "$2" M005.DAT="$work/new.txt" -o "$work/replaced.bin" 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident set size/ {print $2}'
}
declare -A peak=()
for row in replace replace-before; do
    [[ $row == replace-before && -z $before_tool ]] && continue
    t=$tool
    [[ $row == replace-before ]] && t=$before_tool
    peak[$row]="$(peak_kb "$t" "$archive") KB ($(stat -c %s "$archive") B archive), $(peak_kb "$t" "$small") KB ($(stat -c %s "$small") B archive)"
done

echo
printf '%-15s %10s %14s  %s\n' "" "best s" "x cp+fsync" "peak memory of replace (two archive sizes)"
for row in "${rows[@]}"; do
    printf '%-15s %10.3f %14.2f  %s\n' "$row" "${best[$row]}" \
        "$(echo "scale=4; ${best[$row]} / ${best[cp+fsync]}" | bc)" "${peak[$row]:-}"
done

# The replaced member holds the new bytes, an untouched one its old bytes.
rm -f "$work/replaced.bin"
"$tool" replace -q "$archive" M005.DAT="$work/new.txt" -o "$work/replaced.bin"
check="$work/check"
rm -rf "$check"
"$tool" extract -q -o "$check" "$work/replaced.bin" --member M005.DAT M051.DAT
cmp "$check/M005.DAT" "$work/new.txt"
cmp "$check/M051.DAT" "$work/files/M051.DAT"
echo "checked: M005.DAT replaced, M051.DAT as it was"
rm -f "$work/replaced.bin" "$work/copy.bin" "$work/recreated.bin"
rm -rf "$check"
