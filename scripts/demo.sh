#!/usr/bin/env bash
# The main job, from a fresh machine: build the native tool, make the sample
# archives with the project's own writers, list each and extract it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh --native
cmake --preset native >/dev/null
cmake --build --preset native --target quorlend quorlend-samples

samples=build/samples
rm -rf "$samples"
build/native/tests/support/quorlend-samples "$samples" >/dev/null
for archive in "$samples"/sample.*; do
    echo "== quorlend list $archive"
    build/native/tools/quorlend list "$archive"
    out="$samples/extracted/$(basename "$archive")"
    echo "== quorlend extract $archive -o $out"
    build/native/tools/quorlend extract "$archive" -o "$out"
done
echo "== extracted files"
ls -l "$samples"/extracted/*
