#!/bin/bash
# Runs the settings dialog test in a real window:
#   run-dialog-test.sh WINE-RUNNER WINE-DIR PROGRAM MODULE SCREENSHOT [DIFF-ARCHIVE POSITION]
# starts Xvfb on a display number of its own (Xvfb picks a free one), runs
# PROGRAM under Wine on it with the Wine prefix of WINE-DIR, saves a PNG of
# the screen to SCREENSHOT when the program says the dialog is open, and
# stops Wine's processes of that prefix and Xvfb at the end, however it ends.
set -uo pipefail

runner=$1 wine_dir=$2 program=$3 module=$4 screenshot=$5
shift 5

for tool in Xvfb import wine wineserver; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorlend-dialog-XXXXXX")
xvfb_pid=
export WINEPREFIX="$wine_dir/wineprefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The prefix is made (once) by the project's runner, without a display.
"$runner" "$wine_dir" --init >/dev/null 2>&1 || { echo "FAIL: Wine prefix"; exit 1; }
# Without a window manager on the display, Wine draws the title bars itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# A wineserver left from a run without a display would keep its desktop
# without one: start this run's Wine afresh.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
if [[ ! -s $work/display ]]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
display=:$(tr -d '[:space:]' <"$work/display")
echo "Xvfb on display $display"

handshake="Z:${work//\//\\}"
DISPLAY=$display timeout 240 wine "$program" "$module" "$handshake" "$@" &
wine_pid=$!

shot=missing
while kill -0 "$wine_pid" 2>/dev/null; do
    if [[ -e $work/dialog-open ]]; then
        rm -f "$screenshot"
        if import -window root -display "$display" "$screenshot" 2>"$work/import.log"; then
            shot=taken
        else
            shot=failed
            cat "$work/import.log"
        fi
        touch "$work/screenshot-taken"
        break
    fi
    sleep 0.1
done
wait "$wine_pid"
status=$?

case $shot in
taken) echo "screenshot of the open dialog: $screenshot" ;;
failed) echo "FAIL: import could not take the screenshot"; status=1 ;;
*) echo "FAIL: the dialog never opened, no screenshot"; status=1 ;;
esac
exit "$status"
