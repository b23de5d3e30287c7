#!/bin/bash
# Checks the built module file as a host's loader sees it:
#   check-module-file.sh OBJDUMP QUORLEND.SPI|QUORLEND.SPH
# a 32-bit (.SPI) or 64-bit (.SPH) DLL whose export directory is named after
# the file and holds the six plain names with ordinals 1-6 in alphabetical
# order, then the five wide-character versions with 7-11, which imports only
# system DLLs, and whose version resource carries the module's strings.
set -uo pipefail

objdump=$1
module=$2
version=${3:-0.4.0.4}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

dump=$("$objdump" -p "$module") || { echo "FAIL: $objdump -p $module"; exit 1; }

file_name=$(basename "$module")
case $file_name in
QUORLEND.SPI) format=pei-i386 ;;
QUORLEND.SPH) format=pei-x86-64 ;;
*) echo "FAIL: no module file name: $file_name"; exit 1 ;;
esac
grep -q "file format $format" <<<"$dump" || fail "not a $format file"
grep -qE '^[[:space:]]+DLL$' <<<"$dump" || fail "not marked as a DLL"

module_name=$(awk '/^Name[[:space:]]/ { print $3; exit }' <<<"$dump")
[[ $module_name == "$file_name" ]] || fail "export directory names '$module_name'"

# objdump shows each name with its ordinal less the base, so base 1 and
# indices 0-10 are ordinals 1-11.
grep -qE 'Ordinal Base 1$' <<<"$dump" || fail "ordinal base is not 1"
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
               on && NF == 0 { exit }
               on { print }' <<<"$dump" | sed -E 's/^[[:space:]]*\[[[:space:]]*([0-9]+)\][[:space:]]+/\1 /')
expected=$(printf '%s\n' "0 ConfigurationDlg" "1 GetArchiveInfo" "2 GetFile" "3 GetFileInfo" \
    "4 GetPluginInfo" "5 IsSupported" "6 GetArchiveInfoW" "7 GetFileInfoW" "8 GetFileW" \
    "9 GetPluginInfoW" "10 IsSupportedW")
# The name table is in name order; compare (index, name) pairs as sets.
[[ $(sort <<<"$exports") == $(sort <<<"$expected") ]] || fail "export table is"$'\n'"$exports"

imports=$(awk '/DLL Name:/ { print toupper($3) }' <<<"$dump" | sort -u)
for dll in $imports; do
    case $dll in
    KERNEL32.DLL | USER32.DLL | ADVAPI32.DLL | MSVCRT.DLL) ;;
    *) fail "imports $dll" ;;
    esac
done
grep -qx KERNEL32.DLL <<<"$imports" || fail "does not import KERNEL32.dll"

# The version strings are UTF-16 in the resource section.
strings_tool=${objdump%objdump}strings
if command -v "$strings_tool" >/dev/null; then
    texts=$("$strings_tool" -e l "$module")
    for text in "Quorlend" "$file_name" "Ostrevane Archive Extractor." "$version" \
        "InternalName" "ProductName" "FileDescription" "OriginalFilename" "Comments"; do
        grep -qxF "$text" <<<"$texts" || fail "no version string '$text'"
    done
else
    fail "$strings_tool not found"
fi

echo "exports:"
sed 's/^/  /' <<<"$exports"
echo "imports: $(tr '\n' ' ' <<<"$imports")"
if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "module file checks passed"
