#!/bin/bash
# Builds both Windows modules in release form (stripped) and writes the
# package a user installs: dist/quorlend-VERSION-windows.zip with
# QUORLEND.SPI, QUORLEND.SPH, the command-line tool quorlend.exe (64-bit,
# statically linked) and README.txt; and the Debian package of the
# command-line tool, dist/quorlend_VERSION_ARCH.deb (CPack), which has to
# pass lintian. The version is the project's one version number
# (CMakeLists.txt), which also feeds the modules' version resources. Each
# module is checked as a host's loader sees it first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/setup.sh

version=$(sed -nE 's/^project\(Quorlend VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
stage=build/package
jobs=${QUORLEND_JOBS:-$(nproc)} # build jobs; QUORLEND_JOBS=4 on a shared machine
rm -rf "$stage"
mkdir -p "$stage/files" dist

# module toolchain prefix
build_module() {
    local name=$1 toolchain=$2 prefix=$3
    local dir=build/release-$name
    cmake -S . -B "$dir" -G Ninja --toolchain "cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DQUORLEND_BUILD_TESTS=OFF >/dev/null
    cmake --build "$dir" --target quorlend_spi -j "$jobs" >/dev/null
    local module
    module=$(find "$dir/plugin" -maxdepth 1 -name 'QUORLEND.SP?' | head -n 1)
    "$prefix-strip" --strip-all -o "$stage/files/$(basename "$module")" "$module"
    tests/win32/check-module-file.sh "$prefix-objdump" "$stage/files/$(basename "$module")" \
        "$version" >/dev/null
    printf '%s %s bytes\n' "$(basename "$module")" "$(stat -c %s "$stage/files/$(basename "$module")")"
}

build_module win32 mingw-w64-i686.cmake i686-w64-mingw32
build_module win64 mingw-w64-x86_64.cmake x86_64-w64-mingw32

# The tool for Windows, from the 64-bit tree the module was built in. Its
# imports must be system DLLs only: nothing ships beside it.
cmake --build build/release-win64 --target quorlend -j "$jobs" >/dev/null
x86_64-w64-mingw32-strip --strip-all -o "$stage/files/quorlend.exe" build/release-win64/tools/quorlend.exe
imports=$(x86_64-w64-mingw32-objdump -p "$stage/files/quorlend.exe" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p' |
    tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
if [[ $imports != "ADVAPI32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL " &&
    $imports != "ADVAPI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL " ]]; then
    echo "package: quorlend.exe imports $imports; only system DLLs may be imported" >&2
    exit 1
fi
printf 'quorlend.exe %s bytes\n' "$(stat -c %s "$stage/files/quorlend.exe")"
sed "s/@VERSION@/$version/" packaging/README.txt.in | sed 's/$/\r/' >"$stage/files/README.txt"
if grep -nE '@[A-Za-z_]+@' "$stage/files/README.txt" >&2; then
    echo "package: README.txt keeps a placeholder of its template (above)" >&2
    exit 1
fi

zip=dist/quorlend-$version-windows.zip
rm -f "$zip"
(cd "$stage/files" && python3 -m zipfile -c "$root/$zip" QUORLEND.SPI QUORLEND.SPH quorlend.exe README.txt)
echo "wrote $zip"

# The tool: a native release build with the distribution's hardening flags
# (dpkg-buildflags), packaged by CPack with the dependencies dpkg-shlibdeps
# finds in what it links. The changelog's date is the last commit's, so that
# one commit always makes the same package.
tool_dir=build/release-linux
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
if [[ -z ${SOURCE_DATE_EPOCH:-} ]] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi
cmake -S . -B "$tool_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLEND_BUILD_TESTS=OFF \
    -DQUORLEND_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$tool_dir" --target quorlend -j "$jobs" >/dev/null
rm -rf "$stage/deb"
(cd "$tool_dir" && cpack -G DEB -B "$root/$stage/deb" >/dev/null)
deb=$(find "$stage/deb" -maxdepth 1 -name 'quorlend_*.deb' | head -n 1)
[[ -n $deb ]] || { echo "package: cpack made no .deb" >&2; exit 1; }
# Lintian's errors, warnings and infos (the hardening ones among them) stop
# the release here.
packaging/check-deb.sh --strict "$deb" "$version" || {
    echo "package: $(basename "$deb") fails its check (above); dist/ keeps the old one" >&2
    exit 1
}
cp "$deb" dist/
echo "wrote dist/$(basename "$deb") ($(dpkg-deb -f "$deb" Depends))"
