#!/bin/bash
# Prints the C and C++ sources of the tree at ROOT (default: this checkout),
# one path a line, relative to ROOT: the files git tracks when ROOT is the top
# of a git checkout, otherwise every such file under ROOT but build/ and
# dist/ (a tree unpacked from an archive). The format and layering checks
# read this list.
#   list-sources.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"
patterns=('*.c' '*.cc' '*.cpp' '*.h' '*.hpp')

# Only when ROOT is the checkout's top: a tree copied inside another checkout
# (a test's fixture under build/) is listed by what it holds.
top=$(git rev-parse --show-toplevel 2>/dev/null || true)
if [[ -n $top && $(cd "$top" && pwd -P) == $(pwd -P) ]]; then
    # A tracked file deleted in the working tree is not there to check.
    git ls-files -- "${patterns[@]}" | while IFS= read -r path; do
        [[ -f $path ]] && printf '%s\n' "$path"
    done
    exit 0
fi
names=()
for pattern in "${patterns[@]}"; do
    names+=(-o -name "$pattern")
done
find . \( -path ./build -o -path ./dist -o -name '.*' ! -name . \) -prune \
    -o -type f \( "${names[@]:1}" \) -print | sed 's|^\./||' | LC_ALL=C sort
