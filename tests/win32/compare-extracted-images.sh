#!/bin/bash
# Reads the BMP files that host_tests extracted with a second image reader,
# ImageMagick's, outside Wine:
#   compare-extracted-images.sh COMPARE WINE_RUN BUILD_DIR HOST_TESTS MODULE OUT_DIR NAME...
# host_tests leaves every BMP file it extracted and the picture it meant (as
# a PPM file) in OUT_DIR; for each NAME both must be there, and compare must
# count 0 differing pixels between them.
set -uo pipefail

compare=$1 wine_run=$2 build_dir=$3 program=$4 module=$5 out=$6
shift 6

rm -rf "$out"
mkdir -p "$out"
export QUORLEND_HOST_IMAGE_DIR="Z:${out//\//\\}"
if ! "$wine_run" "$build_dir" "$program" --gtest_filter='SmssmHost*:BinHost*:VctHost*' \
    "$module" >"$out/host_tests.log" 2>&1; then
    echo "FAIL: host_tests failed, see $out/host_tests.log"
    tail -n 30 "$out/host_tests.log"
    exit 1
fi

failures=0
for name in "$@"; do
    bmp=$out/$name.bmp
    ppm=$out/$name.ppm
    if [[ ! -s $bmp || ! -s $ppm ]]; then
        echo "FAIL: $name: no BMP file or no picture to compare it with"
        failures=$((failures + 1))
        continue
    fi
    # The fourth byte of a 32-bit BI_RGB pixel is no alpha value.
    differing=$("$compare" -metric AE -alpha off "$bmp" "$ppm" null: 2>&1)
    status=$?
    if [[ $status -ne 0 || $differing != 0 ]]; then
        echo "FAIL: $name: compare says '$differing' (status $status)"
        failures=$((failures + 1))
    else
        echo "ok: $name: $("${compare%/*}/identify" -format '%wx%h %m' "$bmp" 2>/dev/null), 0 pixels differ"
    fi
done
[[ $failures -eq 0 ]]
