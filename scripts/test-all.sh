#!/bin/bash
# Sets the machine up, then configures, builds and tests every preset, and
# prints CTest's summary and the time of each. Exits non-zero when any step
# of any preset fails. Adding a preset is one line in `presets`; a preset
# without a test preset of the same name (a fuzz build) is built only.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

presets=(
    native
    native-asan
    native-tsan
    fuzz
    win32
)
# test-all.sh PRESET... runs only those.
if (($#)); then
    presets=("$@")
fi
jobs=${QUORLEND_JOBS:-8}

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
trap stop_wine EXIT

scripts/setup.sh || exit 1
test_presets=$(ctest --list-presets 2>/dev/null)

failed=()
summary=()
started_all=$SECONDS
for preset in "${presets[@]}"; do
    echo "=== $preset"
    log=build/test-all-$preset.log
    mkdir -p build
    started=$SECONDS
    status=ok
    if ! cmake --preset "$preset" >"$log" 2>&1; then
        status="configure failed"
    elif ! cmake --build --preset "$preset" -j "$jobs" >>"$log" 2>&1; then
        status="build failed"
    fi
    built=$SECONDS
    if [[ $status == ok ]] && ! grep -qF "\"$preset\"" <<<"$test_presets"; then
        status="ok, built only"
    elif [[ $status == ok ]]; then
        ctest --preset "$preset" --no-tests=error >>"$log" 2>&1 || status="tests failed"
        # CTest's own summary: the pass count, any failed tests, the time.
        sed -n '/tests passed/,$p' "$log"
    fi
    if [[ $status != ok* ]]; then
        tail -n 60 "$log"
        failed+=("$preset")
    fi
    line=$(printf '%-12s %-16s build %4ds  tests %4ds' "$preset" "$status" \
        $((built - started)) $((SECONDS - built)))
    summary+=("$line")
    echo "$line"
done

echo "=== summary (full logs in build/test-all-<preset>.log)"
printf '%s\n' "${summary[@]}"
echo "total $((SECONDS - started_all))s"
if ((${#failed[@]})); then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all presets passed"
