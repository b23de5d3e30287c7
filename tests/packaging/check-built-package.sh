#!/bin/bash
# Makes the Debian package from a built tree with cpack into OUT and checks
# it with packaging/check-deb.sh. Exit status 77 (skipped) when the machine
# lacks the Debian tools it takes.
#   check-built-package.sh BUILD_DIR OUT VERSION
set -euo pipefail
(($# == 3)) || { echo "usage: check-built-package.sh BUILD_DIR OUT VERSION" >&2; exit 2; }
build=$1 out=$2 version=$3
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for tool in lintian dpkg-shlibdeps dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool (scripts/setup.sh installs it)"; exit 77; }
done
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1 ||
    { cat "$out.log"; echo "cpack failed" >&2; exit 1; }
debs=("$out"/quorlend_"$version"_*.deb)
[[ -f ${debs[0]} ]] || { cat "$out.log"; echo "cpack made no quorlend_${version}_*.deb in $out" >&2; exit 1; }
"$root/packaging/check-deb.sh" "${debs[0]}" "$version"
echo "checked ${debs[0]}"
