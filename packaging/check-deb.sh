#!/bin/bash
# Checks the Debian package of the tool: lintian (every tag down to the
# pedantic ones is shown; errors and warnings fail, and with --strict the
# infos too, which is where missing hardening shows), then what lintian
# cannot know: the installed manual page and changelog carry this version
# and no unfilled @NAME@ of their templates, and the package recommends the
# font that the contact sheet's Japanese labels need.
#   check-deb.sh [--strict] DEB VERSION
set -euo pipefail
fail_on=error,warning
failing="errors or warnings"
if [[ ${1:-} == --strict ]]; then
    fail_on=error,warning,info
    failing="errors, warnings or infos"
    shift
fi
(($# == 2)) || { echo "usage: check-deb.sh [--strict] DEB VERSION" >&2; exit 2; }
deb=$1 version=$2
failed=0
problem() {
    echo "check-deb: $*" >&2
    failed=1
}

# (lintian says so on standard error when it runs as root; that is no finding.)
lintian -EvIL +pedantic --fail-on "$fail_on" "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
    problem "lintian found $failing in $deb (above)"

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
dpkg-deb -x "$deb" "$files"
page=$files/usr/share/man/man1/quorlend.1.gz
changelog=$files/usr/share/doc/quorlend/changelog.gz
for file in "$page" "$changelog"; do
    name=${file#"$files"}
    if [[ ! -f $file ]]; then
        problem "$name is missing"
        continue
    fi
    if zgrep -nE '@[A-Za-z_]+@' "$file" >&2; then
        problem "$name keeps a template placeholder (above)"
    fi
done
if [[ -f $page ]] && ! zcat "$page" | grep -qE "^\.TH QUORLEND 1 \"[^\"]*\" \"Quorlend ${version//./\\.}\""; then
    problem "the manual page's title line does not name Quorlend $version: $(zcat "$page" | grep -m 1 '^\.TH')"
fi
if [[ -f $changelog ]] && ! zcat "$changelog" | head -n 1 | grep -qF "quorlend ($version) "; then
    problem "the changelog's first entry is not for $version: $(zcat "$changelog" | head -n 1)"
fi
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ ", $recommends," == *", fonts-ipafont-gothic,"* ]] ||
    problem "the package does not recommend fonts-ipafont-gothic (Recommends: $recommends)"
if dpkg-deb -f "$deb" Description | grep -qF ';'; then
    problem "the description holds a ';' (a CMake list joined): $(dpkg-deb -f "$deb" Description)"
fi
exit "$failed"
