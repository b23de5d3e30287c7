#!/bin/bash
# Checks the built module file as a host's loader sees it:
#   check-module-file.sh OBJDUMP QUORLEND.SPI
# a 32-bit DLL whose export directory is named QUORLEND.SPI and holds the six
# plain names with ordinals 1-6 in alphabetical order, which imports only
# system DLLs, and whose version resource carries the module's strings.
set -uo pipefail

objdump=$1
module=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

dump=$("$objdump" -p "$module") || { echo "FAIL: $objdump -p $module"; exit 1; }

grep -q 'file format pei-i386' <<<"$dump" || fail "not a 32-bit PE file"
grep -qE '^[[:space:]]+DLL$' <<<"$dump" || fail "not marked as a DLL"

module_name=$(awk '/^Name[[:space:]]/ { print $3; exit }' <<<"$dump")
[[ $module_name == QUORLEND.SPI ]] || fail "export directory names '$module_name'"

# objdump shows each name with its ordinal less the base, so base 1 and
# indices 0-5 are ordinals 1-6.
grep -qE 'Ordinal Base 1$' <<<"$dump" || fail "ordinal base is not 1"
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
               on && NF == 0 { exit }
               on { print }' <<<"$dump" | sed -E 's/^[[:space:]]*\[[[:space:]]*([0-9]+)\][[:space:]]+/\1 /')
expected=$(printf '%s\n' "0 ConfigurationDlg" "1 GetArchiveInfo" "2 GetFile" "3 GetFileInfo" \
    "4 GetPluginInfo" "5 IsSupported")
[[ $exports == "$expected" ]] || fail "export table is"$'\n'"$exports"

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
    for text in "Quorlend" "QUORLEND.SPI" "Ostrevane Archive Extractor." "0.4.0.4" \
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
