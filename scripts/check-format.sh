#!/bin/bash
# Checks that every C and C++ source of the tree at ROOT (default: this
# checkout; scripts/list-sources.sh says which files) is laid out as the
# committed .clang-format says, and names each file that is not. Exit status
# 1 when any is not, 77 (a skip, to CTest) when clang-format 14 is missing.
#   check-format.sh [ROOT]
# To reformat one: clang-format -i --style=file FILE
set -uo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=${1:-$(cd "$scripts/.." && pwd)}
cd "$root" || exit 2

# CLANG_FORMAT names another program. Only version 14 is used: other
# versions lay some code out differently, so the check would fail on files
# that the project's clang-format 14 has formatted.
clang_format=${CLANG_FORMAT:-}
if [[ -z $clang_format ]]; then
    for candidate in clang-format-14 clang-format; do
        if command -v "$candidate" >/dev/null; then
            clang_format=$candidate
            break
        fi
    done
fi
if [[ -z $clang_format ]] || ! command -v "$clang_format" >/dev/null; then
    echo "check-format: skipped, ${clang_format:-clang-format} is not installed (scripts/setup.sh installs it)"
    exit 77
fi
version=$("$clang_format" --version)
if [[ ! $version =~ version\ 14\. ]]; then
    echo "check-format: skipped, $clang_format is not version 14: $version"
    exit 77
fi
if [[ ! -f .clang-format ]]; then
    echo "check-format: no .clang-format in $root" >&2
    exit 2
fi

files=()
while IFS= read -r path; do
    files+=("$path")
done < <("$scripts/list-sources.sh" "$root") || exit 2
if ((${#files[@]} == 0)); then
    echo "check-format: no C or C++ sources found in $root" >&2
    exit 2
fi

# One run over every file; each place that differs is reported as
# "FILE:LINE:COLUMN: error: ...", the first one per file is enough.
report=$("$clang_format" --style=file --dry-run --Werror --ferror-limit=1 "${files[@]}" 2>&1)
status=$?
unformatted=0
declare -A seen=()
while IFS= read -r line; do
    [[ $line =~ ^(.+):([0-9]+):([0-9]+):\ error: ]] || continue
    path=${BASH_REMATCH[1]}
    [[ -n ${seen[$path]:-} ]] && continue
    seen[$path]=1
    echo "check-format: $path is not formatted (first difference at line ${BASH_REMATCH[2]})"
    unformatted=$((unformatted + 1))
done <<<"$report"
if ((status != 0 && unformatted == 0)); then
    # A failure that names no place (an unreadable file, a bad .clang-format).
    echo "check-format: $clang_format failed (exit status $status):" >&2
    printf '%s\n' "$report" >&2
    exit 2
fi
if ((unformatted)); then
    echo "check-format: $unformatted of ${#files[@]} files differ from .clang-format;" \
        "fix with: clang-format -i --style=file FILE"
    exit 1
fi
echo "check-format: all ${#files[@]} files formatted"
