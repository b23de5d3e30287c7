#!/bin/bash
# Sets the machine up, then configures, builds and tests every preset, and
# prints CTest's summary and the times of each. Exits non-zero when any step
# of any preset fails. Adding a preset is one line in `presets`; a preset
# without a test preset of the same name (a fuzz build) is built only.
#
# The presets build one after another, each with all the build jobs; a
# preset's tests run as soon as it is built, one preset at a time, in a
# second lane, while the next presets build. The Wine suites wait on Wine
# far more than they compute, so the cross presets come first and their
# tests overlap the native builds. Each preset keeps its own log,
# build/test-all-<preset>.log: its configure and build output, then its
# tests'.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# In build order: the longest test runs first, so that they overlap the
# most builds.
presets=(
    win32
    win64
    native-asan
    fuzz
    native
    native-tsan
)
# test-all.sh PRESET... runs only those.
if (($#)); then
    presets=("$@")
fi
# The machine is shared: at most 6 build jobs and 6 test jobs, fewer on a
# smaller machine. Tests may have twice the cores: the Wine ones mostly wait.
cores=$(nproc)
jobs=${QUORLEND_JOBS:-$((cores < 6 ? cores : 6))}
test_jobs=${QUORLEND_TEST_JOBS:-$((2 * cores < 6 ? 2 * cores : 6))}

mkdir -p build
state=$(mktemp -d "$root/build/.test-all.XXXXXX")

# Every preset builds into build/<preset>; a cross preset's tests run in
# private Wine prefixes there (cmake/wine-run.sh puts each at
# <dir>/wineprefix), whose wineservers are stopped at the end.
stop_wine() {
    local prefix
    for preset in "${presets[@]}"; do
        [[ -d build/$preset ]] || continue
        while IFS= read -r prefix; do
            cmake/wine-run.sh "$(dirname "$prefix")" --stop
        done < <(find "$root/build/$preset" -maxdepth 6 -type d -name wineprefix -prune)
    done
}
finish() {
    # An interrupted run stops its test lane (and the lane its CTest) first.
    if [[ -n ${lane_pid:-} ]]; then
        kill "$lane_pid" 2>/dev/null
        wait "$lane_pid" 2>/dev/null
    fi
    stop_wine
    rm -rf "$state"
}
trap finish EXIT

scripts/setup.sh || exit 1
test_presets=$(ctest --list-presets 2>/dev/null)

# The test lane: runs the tests of each preset named on its input, in order,
# and leaves "seconds start status" in $state/<preset>.tests (start: seconds
# after the first build began).
test_lane() {
    local preset log started status ctest_pid
    trap '[[ -n ${ctest_pid:-} ]] && kill "$ctest_pid" 2>/dev/null; exit 1' TERM
    while IFS= read -r preset; do
        log=build/test-all-$preset.log
        started=$SECONDS
        status=ok
        echo "=== $preset: tests"
        ctest --preset "$preset" -j "$test_jobs" --no-tests=error >>"$log" 2>&1 &
        ctest_pid=$!
        wait "$ctest_pid" || status="tests failed"
        ctest_pid=
        # CTest's own summary: the pass count, any failed tests, the time.
        sed -n '/tests passed/,$p' "$log" | sed "s/^/$preset: /"
        echo "$((SECONDS - started)) $((started - started_all)) $status" >"$state/$preset.tests"
    done
}
started_all=$SECONDS
mkfifo "$state/lane"
test_lane <"$state/lane" &
lane_pid=$!
exec 8>"$state/lane"

for preset in "${presets[@]}"; do
    echo "=== $preset: build"
    log=build/test-all-$preset.log
    started=$SECONDS
    status=ok
    # (8>&-: nothing but this loop holds the lane's input open.)
    if ! cmake --preset "$preset" >"$log" 2>&1 8>&-; then
        status="configure failed"
    elif ! cmake --build --preset "$preset" -j "$jobs" >>"$log" 2>&1 8>&-; then
        status="build failed"
    elif ! grep -qF "\"$preset\"" <<<"$test_presets"; then
        status="ok, built only"
    fi
    echo "$((SECONDS - started)) $status" >"$state/$preset.build"
    if [[ $status == ok ]]; then
        echo "$preset" >&8
    else
        echo "=== $preset: $status"
    fi
done
exec 8>&-
wait "$lane_pid"
lane_pid=

failed=()
summary=()
for preset in "${presets[@]}"; do
    read -r build_seconds status <"$state/$preset.build"
    tests="       -"
    if [[ -e $state/$preset.tests ]]; then
        read -r test_seconds test_start status <"$state/$preset.tests"
        tests=$(printf '%4ds (from %4ds)' "$test_seconds" "$test_start")
    fi
    if [[ $status != ok* ]]; then
        echo "=== $preset: $status, the end of build/test-all-$preset.log:"
        tail -n 60 "build/test-all-$preset.log"
        failed+=("$preset")
    fi
    summary+=("$(printf '%-12s %-16s build %4ds  tests %s' "$preset" "$status" "$build_seconds" "$tests")")
done
echo "=== summary (full logs in build/test-all-<preset>.log)"
printf '%s\n' "${summary[@]}"
echo "total $((SECONDS - started_all))s (build jobs $jobs, test jobs $test_jobs)"
if ((${#failed[@]})); then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all presets passed"
