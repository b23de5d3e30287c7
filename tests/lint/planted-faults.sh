#!/bin/bash
# The two source checks on a small tree with faults planted in it: each must
# fail and name every planted fault, and leave what is allowed alone. The
# tree is not a git checkout, so the checks list its files themselves and
# must leave out build/.
#   planted-faults.sh format|layering
set -uo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
tree=$(mktemp -d "${TMPDIR:-/tmp}/quorlend-lint.XXXXXX") || exit 2
trap 'rm -rf "$tree"' EXIT
failures=0
checks=$scripts # where the checks that run come from

plant() { # PATH LINE...: a file of those lines
    mkdir -p "$tree/$(dirname "$1")"
    local path=$1
    shift
    printf '%s\n' "$@" >"$tree/$path"
}

# Runs the check on the tree; then each "+TEXT" must be in its output, each
# "-TEXT" must not.
expect() {
    local check=$1 output status want
    shift
    output=$("$checks/$check" "$tree" 2>&1)
    status=$?
    ((status == 77)) && { echo "$output"; exit 77; }
    if ((status != 1)); then
        echo "FAIL: $check exited with $status, not 1"
        failures=$((failures + 1))
    fi
    for want in "$@"; do
        case $want in
        +*) grep -qF -- "${want:1}" <<<"$output" && continue
            echo "FAIL: $check does not say: ${want:1}" ;;
        -*) grep -qF -- "${want:1}" <<<"$output" || continue
            echo "FAIL: $check names what is allowed: ${want:1}" ;;
        *) echo "FAIL: the expectation '$want' starts with neither + nor -" ;;
        esac
        failures=$((failures + 1))
    done
    ((failures)) && printf '%s output:\n%s\n' "$check" "$output"
}

mode=${1:-}
shift $(($# > 0))
case $mode in
format)
    cp "$scripts/../.clang-format" "$tree/"
    plant common/Formatted.h '#pragma once' 'int Formatted();'
    plant formats/Unformatted.cpp 'int Formatted();' 'int  Squeezed( );'
    # Generated or copied code in the build folder is not the project's.
    plant build/native/Generated.cpp 'int  Generated( );'
    expect check-format.sh \
        "+formats/Unformatted.cpp is not formatted (first difference at line 2)" \
        "-common/Formatted.h" "-Generated.cpp"
    ;;
layering)
    # The project's table has no exceptions: a copy of the check gets two,
    # one that a planted file needs and one that nothing needs.
    checks=$tree/scripts
    mkdir -p "$checks"
    cp "$scripts/check-layering.sh" "$scripts/list-sources.sh" "$checks/"
    sed -i 's|^exceptions=($|&\n    "tools/cli/ConfigCommand.cpp plugin"\n    "tools/cli/ExtractCommand.cpp plugin"|' \
        "$checks/check-layering.sh"
    grep -qF '"tools/cli/ExtractCommand.cpp plugin"' "$checks/check-layering.sh" ||
        { echo "FAIL: no exceptions planted in the copy of check-layering.sh"; exit 1; }
    # One planted include a file, on its second line.
    while IFS='|' read -r verdict path include; do
        plant "$path" "// $verdict" "$include"
        if [[ $verdict == upward ]]; then
            set -- "$@" "+$path:2: includes"
        else
            set -- "$@" "-$path"
        fi
    done <<'CASES'
upward|plugin/ReachesUp.cpp|#include "tools/kit/SafeName.h"
upward|platform/Spaced.h|  #  include "common/Result.h"
upward|payload/Sibling.cpp|#include "smssm/SmssmComposition.h"
upward|tools/cli/NotExcepted.cpp|#include "plugin/Settings.h"
upward|tools/kit/ReachesCli.cpp|#include "tools/cli/Console.h"
upward|tools/kit/AsTopFolder.cpp|#include "tools/Console.h"
allowed|tools/cli/ConfigCommand.cpp|#include "plugin/Settings.h"
allowed|tools/cli/UsesKit.cpp|#include "tools/kit/Reporter.h"
allowed|tools/kit/Own.cpp|#include "tools/kit/Reporter.h"
allowed|formats/Down.cpp|#include "payload/LzwDecoder.h"
allowed|formats/Own.cpp|#include "Generated.h"
allowed|tests/Anything.cpp|#include "tools/SafeName.h"
allowed|plugin/Commented.cpp|// #include "tools/SafeName.h"
allowed|build/native/Generated.cpp|#include "tools/SafeName.h"
CASES
    plant newfolder/Unknown.cpp '#include "common/Result.h"'
    # The tool's files lie in its sub-folders, not beside them.
    plant tools/Flat.cpp '#include "common/Result.h"'
    # tools/cli/ExtractCommand.cpp's exception is planted by no file here.
    expect check-layering.sh "$@" \
        "+newfolder/Unknown.cpp: lies outside the folders" \
        "+tools/Flat.cpp: lies outside the folders" \
        "+tools/cli/ExtractCommand.cpp: no longer includes from plugin/"
    ;;
*)
    echo "usage: planted-faults.sh format|layering" >&2
    exit 2
    ;;
esac
((failures)) && exit 1
echo "planted-faults: the $mode check found every planted fault"
