#!/bin/bash
# Points the devices of the build tree's Wine prefix at empty regular files,
# the way a user of Wine can map them, so that the host tests can see whether
# anything was written to a device:
#   map-devices.sh WINE_RUN BUILD_DIR DEVICE_DIR
# COM1-COM9 and LPT1-LPT9 go into HKLM\Software\Wine\Ports, which Wine's
# mount manager applies (and would otherwise undo) whenever it starts, and
# into the prefix's dosdevices links at once; PRN and AUX are links only.
# Every run starts the files empty.
set -euo pipefail

wine_run=$1 build_dir=$2 device_dir=$3
links="$build_dir/wineprefix/dosdevices"
mkdir -p "$device_dir"
"$wine_run" "$build_dir" --init
[[ -d $links ]] || { echo "no dosdevices folder in $build_dir/wineprefix" >&2; exit 1; }

ports="$device_dir/ports.reg"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n' >"$ports"
for n in 1 2 3 4 5 6 7 8 9; do
    for port in com lpt; do
        name=$port$n
        : >"$device_dir/$name"
        ln -sfn "$device_dir/$name" "$links/$name"
        printf '"%s"="%s"\n' "${name^^}" "$device_dir/$name" >>"$ports"
    done
done
for name in prn aux; do
    : >"$device_dir/$name"
    ln -sfn "$device_dir/$name" "$links/$name"
done
"$wine_run" "$build_dir" regedit /S "Z:${ports//\//\\}"
