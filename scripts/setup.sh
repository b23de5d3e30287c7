#!/bin/bash
# Installs what a Debian 12 machine needs to build and test Quorlend: the
# native compilers and libraries, the MinGW-w64 cross compilers for the 32-
# and the 64-bit module, and Wine with its 32- and 64-bit loaders. Quick and
# quiet when everything is already there: apt-get runs only for packages that
# are missing.
#   setup.sh           install what is missing
#   setup.sh --check   only list what is missing (exit status 1 if anything)
#   setup.sh --native  only what the native build and tool need
set -euo pipefail
check_only=0
native_only=0
for arg in "$@"; do
    case $arg in
    --check) check_only=1 ;;
    --native) native_only=1 ;;
    *) echo "usage: setup.sh [--check] [--native]" >&2; exit 2 ;;
    esac
done

# The tool's libraries: PNG, BMP reading, JSON, drawing and text for the
# contact sheet, a font with the Japanese characters of member names, and
# FUSE 3 for "quorlend mount" (fuse3 brings fusermount3 to unmount).
# The native preset builds the benchmarks too, so Google Benchmark is part of
# it, with the peers the encoders are measured beside: ncompress's compress
# (LZW) and the QOI encoder.
packages=(cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev ncompress libqoi-dev pkg-config
    libpng-dev libstb-dev nlohmann-json3-dev libcairo2-dev libpango1.0-dev libfontconfig-dev
    fonts-dejavu-core fonts-ipafont-gothic libfuse3-dev fuse3)
if ((!native_only)); then
    packages+=(
        clang clang-format libclang-rt-14-dev
        g++-mingw-w64-i686-posix binutils-mingw-w64-i686
        g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        wine wine32:i386 wine64 xvfb imagemagick python3-pil
        dpkg-dev # dpkg-shlibdeps and dpkg-buildflags for the Debian package (package.sh)
        lintian  # the Debian package's check (package.sh and its test)
    )
fi

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "setup: need root (or sudo) to run: $*" >&2
        exit 1
    fi
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

if ((!native_only)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
    if ((check_only)); then
        echo "setup: the i386 architecture is not enabled"
        exit 1
    fi
    echo "setup: adding the i386 architecture for 32-bit Wine"
    as_root dpkg --add-architecture i386
fi

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    echo "setup: all ${#packages[@]} packages present"
    exit 0
fi

if ((check_only)); then
    echo "setup: missing ${missing[*]}"
    exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq
as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
    as_root apt-get install -y --no-install-recommends "${missing[@]}"
for package in "${missing[@]}"; do
    installed "$package" || { echo "setup: $package did not install" >&2; exit 1; }
done
echo "setup: done"
