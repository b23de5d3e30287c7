#!/bin/bash
# Checks that the folders' includes run one way, downwards: every
# `#include "folder/..."` in the C and C++ sources of the tree at ROOT
# (default: this checkout; scripts/list-sources.sh says which files) names a
# folder that the including file's own folder may include, by the table
# below. Names each file and line that breaks it, and exits 1 if any does.
#   check-layering.sh [ROOT]
set -uo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=${1:-$(cd "$scripts/.." && pwd)}
cd "$root" || exit 2

# Which folders each folder may include, its own first. A folder is a top
# folder, or one of the sub-folders the table names (tools/kit): a file, and
# an included path, belong to the longest folder of the table their path
# begins with. An include without a folder ("Version.h", generated beside the
# code) counts as its own.
library="platform common payload smssm formats"
declare -A may_include=(
    [platform]="platform"
    [common]="common platform"
    # The two codecs stand side by side; only the formats use both.
    [payload]="payload common platform"
    [smssm]="smssm common platform"
    [formats]="formats payload smssm common platform"
    [plugin]="plugin $library"
    # The tool: the kit that every front end shares, the front ends on it:
    # the mounted view, and the command line (which starts the mount).
    [tools/kit]="tools/kit $library"
    [tools/mount]="tools/mount tools/kit $library"
    [tools/cli]="tools/cli tools/mount tools/kit $library"
    # Tests, fuzz targets and benchmarks sit on top and may use anything.
    [tests]="*"
    [fuzz]="*"
    [benchmarks]="*"
)

# Single files allowed one more folder than their own folder's rule: "FILE
# FOLDER", each with the reason. A new file that needs the same must be
# added here, where the reviewer sees it.
exceptions=(
)

# PATH: sets folder to the folder of the table that PATH lies in (the
# longest that it begins with), or else to its top folder.
folder_of() {
    local path=$1 key
    folder=${1%%/*}
    for key in "${!may_include[@]}"; do
        [[ $key == */* && $path == "$key/"* && ${#key} -gt ${#folder} ]] && folder=$key
    done
}

declare -A used=() # the exceptions that some include needed
allowed() { # FILE FOLDER: may FILE include from FOLDER?
    local file=$1 wanted=$2 own folder exception
    folder_of "$file"
    own=$folder
    local rule=" ${may_include[$own]:-} "
    [[ $rule == " * " || $rule == *" $wanted "* ]] && return 0
    for exception in "${exceptions[@]}"; do
        if [[ $exception == "$file $wanted" ]]; then
            used[$exception]=1
            return 0
        fi
    done
    return 1
}

files=()
while IFS= read -r path; do
    files+=("$path")
done < <("$scripts/list-sources.sh" "$root") || exit 2
if ((${#files[@]} == 0)); then
    echo "check-layering: no C or C++ sources found in $root" >&2
    exit 2
fi

problems=0
checked=0
for file in "${files[@]}"; do
    folder_of "$file"
    own=$folder
    if [[ $file != */* || -z ${may_include[$own]:-} ]]; then
        echo "check-layering: $file: lies outside the folders of the table in" \
            "scripts/check-layering.sh; add its folder and which folders it may include"
        problems=$((problems + 1))
        continue
    fi
    checked=$((checked + 1))
    # Lines like `#include "formats/Archive.h"`, spaces allowed around '#'.
    while IFS=: read -r line text; do
        [[ $text =~ \"([^\"]+)\" ]] || continue
        included=${BASH_REMATCH[1]}
        folder=$own
        [[ $included == */* ]] && folder_of "$included"
        allowed "$file" "$folder" && continue
        echo "check-layering: $file:$line: includes \"$included\", but $own/ may include" \
            "only ${may_include[$own]// /, }"
        problems=$((problems + 1))
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done

# An exception nothing needs any more would let the next such include in.
for exception in "${exceptions[@]}"; do
    [[ -n ${used[$exception]:-} ]] && continue
    echo "check-layering: ${exception% *}: no longer includes from ${exception##* }/;" \
        "remove its exception from scripts/check-layering.sh"
    problems=$((problems + 1))
done

if ((problems)); then
    echo "check-layering: problems with the folders' order: $problems" \
        "(the table is in scripts/check-layering.sh)"
    exit 1
fi
echo "check-layering: the includes of all $checked files run downwards"
