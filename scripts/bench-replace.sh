#!/bin/bash
# "quorlend replace" of one member in a 100 MB BIN archive against a plain
# cp of the same archive, alternating for ROUNDS rounds (default 3) in one
# run: replace should cost about the copy of the rest, not a re-encode of
# every member. The archive (100 members of 1 MiB, text and noise, made
# once with "quorlend create"; nine in ten are noise) is kept in build/bench/replace-inputs.
# Prints every time and the best of each; checks the replaced member and an
# untouched one. Not part of the tests.
#   [ROUNDS=n] bench-replace.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
rounds=${ROUNDS:-3}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORLEND_BUILD_BENCHMARKS=ON -DQUORLEND_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quorlend -j 3 >/dev/null
tool="$build/tools/quorlend"

work="$build/replace-inputs"
archive="$work/big.bin"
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
echo "archive: $(stat -c %s "$archive") bytes, $("$tool" list "$archive" | wc -l) lines listed"
printf 'a new line for member 50\n' >"$work/new.txt"

seconds() { # command...
    local start end
    sync
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
best_replace="" best_copy=""
for ((r = 1; r <= rounds; ++r)); do
    rm -f "$work/replaced.bin" "$work/copy.bin"
    t_replace=$(seconds "$tool" replace -q "$archive" M050.DAT="$work/new.txt" -o "$work/replaced.bin")
    t_copy=$(seconds cp "$archive" "$work/copy.bin")
    # What a re-encode of every member costs: the archive made again.
    t_create=$(cd "$work/files" && seconds "$tool" create -q -o "$work/recreated.bin" M*.DAT)
    echo "round $r: replace ${t_replace} s, cp ${t_copy} s, create of all ${t_create} s"
    if [[ -z $best_replace ]] || (($(echo "$t_replace < $best_replace" | bc))); then best_replace=$t_replace; fi
    if [[ -z $best_copy ]] || (($(echo "$t_copy < $best_copy" | bc))); then best_copy=$t_copy; fi
done
echo "best: replace ${best_replace} s, cp ${best_copy} s, ratio $(echo "scale=2; $best_replace / $best_copy" | bc)"

# The replaced member holds the new bytes, an untouched one its old bytes.
check="$work/check"
rm -rf "$check"
"$tool" extract -q -o "$check" "$work/replaced.bin" --member M050.DAT M051.DAT
cmp "$check/M050.DAT" "$work/new.txt"
cmp "$check/M051.DAT" "$work/files/M051.DAT"
echo "checked: M050.DAT replaced, M051.DAT as it was"
rm -f "$work/replaced.bin" "$work/copy.bin" "$work/recreated.bin"
rm -rf "$check"
