#!/usr/bin/env bash
# The main job, from a fresh machine: build the native tool, make the sample
# archives with the project's own writers, list each and extract it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh --native
echo "== building the native tool (log: build/demo-build.log)"
mkdir -p build
{ cmake --preset native && cmake --build --preset native --target quorlend quorlend-samples; } \
    >build/demo-build.log 2>&1 || { tail -n 40 build/demo-build.log; exit 1; }

samples=build/samples
rm -rf "$samples"
# Every unload of the module saves the background colour; the demo keeps
# that file beside its samples rather than in the user's settings.
export XDG_CONFIG_HOME="$top/$samples/config"
build/native/tests/support/quorlend-samples "$samples" >/dev/null
quorlend=build/native/tools/quorlend
for archive in "$samples"/sample.*; do
    echo "== quorlend list -l $archive"
    "$quorlend" list -l "$archive"
done
echo "== quorlend info $samples/sample.*"
"$quorlend" info "$samples"/sample.*
echo "== quorlend extract -q -o $samples/extracted $samples/sample.*"
"$quorlend" extract -q -o "$samples/extracted" "$samples"/sample.*
echo "== quorlend extract -q --png -o $samples/extracted-png $samples/sample.*"
"$quorlend" extract -q --png -o "$samples/extracted-png" "$samples"/sample.*
# Every sample holds pictures: a sheet that fails fails the demo, with the
# tool's own message on stderr.
for archive in "$samples"/sample.*; do
    sheet="$samples/sheet-$(basename "$archive").png"
    echo "== quorlend sheet $archive -o $sheet"
    "$quorlend" sheet "$archive" -o "$sheet" || {
        status=$?
        echo "demo: quorlend sheet $archive failed (exit status $status)" >&2
        exit "$status"
    }
done
echo "== extracted files"
ls -l "$samples"/extracted/* "$samples"/extracted-png/*
