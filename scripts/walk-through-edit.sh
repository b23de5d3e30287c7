#!/bin/bash
# The translator's walk-through, end to end: a BIN archive made by
# "quorlend create" from a generated script text and a PNG picture (stored
# as a DIFF sprite), "extract --manifest", one line of the text and one
# pixel block of the picture edited, "create --manifest", and the result
# opened through QUORLEND.SPI and QUORLEND.SPH under Wine by host_tests
# (its HostArchiveDump case writes every member as GetFile delivers it),
# showing the edited bytes and pixels. Not a test: prints what it saw and
# stops at the first difference.
#   walk-through-edit.sh [NATIVE_BUILD] [WIN32_BUILD] [WIN64_BUILD]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native=$(cd "${1:-$root/build/native}" && pwd)
builds=("$(cd "${2:-$root/build/win32}" && pwd)" "$(cd "${3:-$root/build/win64}" && pwd)")
tool="$native/tools/quorlend"
work="$native/walk-through"
rm -rf "$work"
mkdir -p "$work/made"
cd "$work"

echo "== 1. the archive, made by quorlend create"
python3 - made <<'PY'
import struct, sys, zlib
folder = sys.argv[1]
with open(folder + "/SCRIPT.TXT", "w", newline="\n") as out:
    for i in range(40):
        out.write("line %02d: the hero says hello to the innkeeper.\n" % i)
# A 24x16 RGBA picture: a gradient, transparent in its left 4 columns.
width, height = 24, 16
rows = b""
for y in range(height):
    rows += b"\0" + b"".join(bytes((x * 10, y * 15, 200, 0 if x < 4 else 255)) for x in range(width))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(folder + "/FACE.PNG", "wb").write(png)
PY
(cd made && "$tool" create -q --diff -o "$work/game.bin" SCRIPT.TXT FACE.PNG)
"$tool" list "$work/game.bin"

echo "== 2. extract --manifest"
"$tool" extract -q --png -o extracted --manifest manifest.json "$work/game.bin"
ls extracted
cat extracted/manifest.json

echo "== 3. one line of the text and an 8x8 block of the picture edited"
picture=$(cd extracted && ls | grep -iv -e '\.txt$' -e '\.json$' | head -1)
python3 - extracted "$picture" <<'PY'
import struct, sys, zlib
folder, picture = sys.argv[1], sys.argv[2]
path = folder + "/SCRIPT.TXT"
text = open(path, "rb").read()
edited = text.replace(b"line 07: the hero says hello", b"line 07: THE HERO WAVES AT")
assert edited != text
open(path, "wb").write(edited)
# The PNG as the tool wrote it: read its rows (filter 0..4), paint a block red.
data = open(folder + "/" + picture, "rb").read()
at, idat, header = 8, b"", None
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        header = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
width, height, depth, colour = header[:4]
assert depth == 8 and colour in (2, 6), header
size = 4 if colour == 6 else 3
raw, stride, rows, prior = zlib.decompress(idat), width * size, [], bytearray(width * size)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - size] if i >= size else 0
        b, c = prior[i], prior[i - size] if i >= size else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][kind]
        line[i] = (line[i] + pred) & 255
    rows.append(line)
    prior = line
for y in range(4, 12):
    for x in range(8, 16):
        rows[y][x * size:x * size + 3] = b"\xff\x00\x00"
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
out += chunk(b"IDAT", zlib.compress(b"".join(b"\0" + bytes(r) for r in rows))) + chunk(b"IEND", b"")
open(folder + "/" + picture, "wb").write(out)
print("edited SCRIPT.TXT line 07 and %s pixels (8..15, 4..11) to red" % picture)
PY

echo "== 4. create --manifest"
"$tool" create -q -o "$work/edited.bin" --manifest extracted/manifest.json
"$tool" list "$work/edited.bin"

echo "== 5. the edited archive through the modules under Wine"
windows_path() { echo "Z:${1//\//\\}"; }
for build in "${builds[@]}"; do
    module=$(ls "$build"/plugin/QUORLEND.SP? 2>/dev/null | head -1)
    dump="$work/through-$(basename "$build")"
    mkdir -p "$dump"
    echo "-- $(basename "$module") ($(basename "$build"))"
    QUORLEND_HOST_DUMP_ARCHIVE=$(windows_path "$work/edited.bin") \
        QUORLEND_HOST_DUMP_DIR=$(windows_path "$dump") \
        "$root/cmake/wine-run.sh" "$build" "$build/tests/win32/host_tests.exe" \
        --gtest_filter='HostArchiveDump.*' "$(windows_path "$module")" |
        grep -e '^member' -e 'PASSED' -e 'FAILED'
    python3 - "$dump" <<'PY'
import struct, sys
dump = sys.argv[1]
text = open(dump + "/SCRIPT.TXT", "rb").read()
line = [l for l in text.split(b"\n") if l.startswith(b"line 07")][0]
print("  SCRIPT.TXT line 07 as delivered: %r" % line.decode())
assert line == b"line 07: THE HERO WAVES AT to the innkeeper."
import os
bmp_name = [n for n in os.listdir(dump) if n != "SCRIPT.TXT"][0]
bmp = open(dump + "/" + bmp_name, "rb").read()
assert bmp[:2] == b"BM"
offset, = struct.unpack("<I", bmp[10:14])
width, height = struct.unpack("<ii", bmp[18:26])
bits, = struct.unpack("<H", bmp[28:30])
size, stride = bits // 8, ((width * bits // 8) + 3) & ~3
def pixel(x, y):
    p = offset + (height - 1 - y) * stride + x * size
    return (bmp[p + 2], bmp[p + 1], bmp[p])
print("  %s: %dx%d, %d bits; pixel (8,4) %s, (15,11) %s, (16,4) %s, (0,0) %s" %
      (bmp_name, width, height, bits, pixel(8, 4), pixel(15, 11), pixel(16, 4), pixel(0, 0)))
assert pixel(8, 4) == pixel(15, 11) == (255, 0, 0)
assert pixel(16, 4) == (160, 60, 200)
print("  the edits are seen")
PY
done
