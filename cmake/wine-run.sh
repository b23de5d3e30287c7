#!/bin/bash
# Runs a cross-built Windows program under Wine in the build tree's private
# prefix: wine-run.sh BUILD_DIR PROGRAM [ARGS...]
#        wine-run.sh BUILD_DIR --init     (only makes the prefix and starts Wine)
#        wine-run.sh BUILD_DIR --stop     (stops only that prefix's wineserver)
# The prefix is created on first use; a lock makes parallel first use safe.
set -euo pipefail

build_dir=$1
shift
export WINEPREFIX="$build_dir/wineprefix"
# A 64-bit build tree says so in wine-arch (written when it is configured);
# its prefix is made for 64-bit programs.
export WINEARCH=win32
if [[ -f $build_dir/wine-arch ]]; then
    WINEARCH=$(<"$build_dir/wine-arch")
fi
export WINEDEBUG=-all
# Wine takes the Unix side's character set from the locale: without one (an
# empty environment, as CI starts) it cannot spell names outside ASCII on
# disk, and the wide-name tests fail for want of a locale, not of the code.
# Every program runs in the one locale that every Debian system has.
export LC_ALL=C.UTF-8
unset LANGUAGE
# No Mono or Gecko installers.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# How long the prefix's wineserver stays up after its last program.
idle_seconds=30

if [[ ${1:-} == --stop ]]; then
    if [[ -d $WINEPREFIX ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    exit 0
fi

mkdir -p "$build_dir"
exec 9>"$build_dir/wineprefix.lock"
flock 9
ready="$WINEPREFIX/.quorlend-ready"
if [[ ! -e $ready ]]; then
    rm -rf "$WINEPREFIX"
    # Without a display, so that the prefix is made without any window.
    env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$ready"
fi
# The wineserver and the system processes Wine starts with it (services,
# explorer) inherit the output of the program that starts them and keep it
# open until they exit: the test that happened to start them would seem to
# run until the last test ended, holding one of CTest's slots. Start them
# here, apart from any test, and keep them between programs, so that a
# program starts in a fraction of a second instead of seconds.
if wineserver -p"$idle_seconds" </dev/null >/dev/null 2>&1; then
    env -u DISPLAY -u WAYLAND_DISPLAY wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-

if [[ ${1:-} == --init ]]; then
    exit 0
fi
exec wine "$@"
