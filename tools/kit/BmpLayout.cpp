/*
 * Reads a BMP file's headers and works out where its colour table and pixel rows lie, without
 * reading a pixel. ReadBmpLayout goes through the file in order, and each check relies on those
 * before it: sizes are proved before fields are loaded, and offsets are compared before they are
 * subtracted. The first failed check decides the BmpProblem, which BmpProblemText puts into words.
 * The result is built in a local and copied out at the end.
 */
#include "tools/kit/BmpLayout.h"

#include "common/ByteOrder.h"

namespace quorlend::tool {
namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t V3HeaderSize = 56;
constexpr uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3;
// Red, green and blue masks after a 40-byte header with bit fields.
constexpr uint32_t MasksSize = 12;

// The size decides how the fields are read: 12 bytes has 16-bit width and height, the others share
// the 40-byte header's fields.
bool KnownHeaderSize(uint32_t size) {
    return size == CoreHeaderSize || size == InfoHeaderSize || size == V3HeaderSize ||
           size == 108 || size == 124;
}

bool KnownBitCount(uint32_t headerSize, uint32_t bitCount) {
    const bool palette = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (headerSize == CoreHeaderSize)
        return palette || bitCount == 24;
    return palette || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

} // namespace

const char* BmpProblemText(BmpProblem problem) {
    switch (problem) {
    case BmpProblem::None:
        return "a BMP file the tool reads";
    case BmpProblem::NotBmp:
        return "no BMP file";
    case BmpProblem::UnknownHeader:
        return "a BMP header of a size the tool does not know";
    case BmpProblem::HeadersCut:
        return "the file ends inside its BMP headers";
    case BmpProblem::NotOnePlane:
        return "a BMP header with a plane count other than 1";
    case BmpProblem::NoPicture:
        return "a picture width or height of 0 or less";
    case BmpProblem::UnknownBitCount:
        return "a bit count the tool does not read";
    case BmpProblem::RunLengthCoded:
        return "run-length coded pixels, which the tool does not read";
    case BmpProblem::UnknownCompression:
        return "a compression the tool does not read";
    case BmpProblem::FieldsInV3Header:
        return "bit fields in a 56-byte header, which the tool does not read";
    case BmpProblem::PixelsInsideHeaders:
        return "its pixel data offset points into its headers";
    case BmpProblem::PixelsInsideColourTable:
        return "its colour table is missing or shorter than its header says";
    case BmpProblem::PixelsCut:
        return "the file holds fewer pixel bytes than its width, height and bit count call for";
    case BmpProblem::TooManyPixels:
        return "more pixels than the tool reads (33554432, as many as 8192 x 4096)";
    }
    // Reached for a value outside the enum. The switch has no default, so compilers can warn when
    // a new problem lacks its text.
    return "no BMP file";
}

BmpProblem ReadBmpLayout(const uint8_t* bytes, size_t size, BmpLayout& layout) {
    // 18 bytes are the least that can be looked at: the 14-byte file header and the 4 bytes that
    // give the next header's size. This also keeps the subtraction from fileSize below from
    // wrapping.
    if (!bytes || size < FileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return BmpProblem::NotBmp;
    // Members are at most 4 GiB; a larger file is taken as its first 4 GiB.
    const uint32_t fileSize = size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
    BmpLayout found;
    found.headerSize = LoadLe32(bytes + 14);
    if (!KnownHeaderSize(found.headerSize))
        return BmpProblem::UnknownHeader;
    if (found.headerSize > fileSize - FileHeaderSize)
        return BmpProblem::HeadersCut;
    const uint8_t* header = bytes + FileHeaderSize;
    uint32_t planes = 0, coloursUsed = 0;
    int64_t width = 0, height = 0;
    // The 12-byte header has no compression or colour count, so both stay 0: plain pixels and a
    // full table. Its width and height are unsigned, so such a picture is never top-down.
    if (found.headerSize == CoreHeaderSize) {
        width = LoadLe16(header + 4);
        height = LoadLe16(header + 6);
        planes = LoadLe16(header + 8);
        found.bitCount = LoadLe16(header + 10);
        found.tableEntrySize = 3;
    } else {
        // Signed 32-bit values, widened so that the sign survives and the height can be negated
        // below.
        width = int32_t(LoadLe32(header + 4));
        height = int32_t(LoadLe32(header + 8));
        planes = LoadLe16(header + 12);
        found.bitCount = LoadLe16(header + 14);
        found.compression = LoadLe32(header + 16);
        coloursUsed = LoadLe32(header + 32);
        found.tableEntrySize = 4;
    }
    if (planes != 1)
        return BmpProblem::NotOnePlane;
    found.topDown = height < 0;
    if (height < 0)
        height = -height; // int64_t: INT32_MIN too
    if (width <= 0 || height == 0)
        return BmpProblem::NoPicture;
    if (!KnownBitCount(found.headerSize, found.bitCount))
        return BmpProblem::UnknownBitCount;
    // Asked before the general test, so that run-length files get their own message.
    if (found.compression == BiRle8 || found.compression == BiRle4)
        return BmpProblem::RunLengthCoded;
    const bool fields = found.compression == BiBitfields;
    // Bit fields are taken with 16 or 32 bits alone; 24-bit and palette pixels with them are
    // refused.
    if ((found.compression != BiRgb && !fields) ||
        (fields && found.bitCount != 16 && found.bitCount != 32))
        return BmpProblem::UnknownCompression;
    if (fields && found.headerSize == V3HeaderSize)
        return BmpProblem::FieldsInV3Header;

    // The parts in file order: headers, masks, colour table, pixel rows.
    const uint64_t tableAt = uint64_t(FileHeaderSize) + found.headerSize +
                             (fields && found.headerSize == InfoHeaderSize ? MasksSize : 0);
    // Headers that fit may still have their masks cut off: a 40-byte header with bit fields needs
    // 14 + 40 + 12 = 66 bytes.
    if (tableAt > fileSize)
        return BmpProblem::HeadersCut;
    found.tableAt = uint32_t(tableAt);
    found.pixelsAt = LoadLe32(bytes + 10);
    // This must come before the colour table check, whose pixelsAt - tableAt would otherwise wrap.
    if (found.pixelsAt < found.tableAt)
        return BmpProblem::PixelsInsideHeaders;
    if (found.bitCount <= 8) {
        // The table has the entries the header gives (all 2^bitCount when it
        // gives 0); the pixels may name only the first 2^bitCount.
        const uint32_t nameable = uint32_t(1) << found.bitCount;
        // A 4-bit file that gives 0 colours needs 16 entries of 4 bytes, so with a 40-byte header
        // its pixels start at 54 + 64 = 118 or later. An 8-bit file that gives 300 needs room for
        // 300, but tableEntries is 256.
        const uint64_t declared = coloursUsed != 0 ? coloursUsed : nameable;
        if (declared * found.tableEntrySize > found.pixelsAt - found.tableAt)
            return BmpProblem::PixelsInsideColourTable;
        found.tableEntries = uint32_t(declared < nameable ? declared : nameable);
    }
    // This bounds the colour table too, as it ends at or before pixelsAt.
    if (found.pixelsAt > fileSize)
        return BmpProblem::PixelsCut;
    // Bits rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    const uint64_t rowSize = (uint64_t(width) * found.bitCount + 31) / 32 * 4;
    // Rounding down loses nothing here: 3 rows of 16 bytes need 48, and with 47 left 47 / 3 = 15
    // is below 16. The last row needs its padding too.
    if (rowSize > (fileSize - found.pixelsAt) / uint64_t(height))
        return BmpProblem::PixelsCut;
    // Comes after the byte checks, so a header with absurd sizes and too little data is called
    // cut. 8192 x 4096 passes exactly; 8192 x 4097 does not.
    if (uint64_t(width) > MaxBmpSide || uint64_t(height) > MaxBmpSide ||
        uint64_t(width) * uint64_t(height) > MaxBmpPixels)
        return BmpProblem::TooManyPixels;
    found.width = uint32_t(width);
    found.height = uint32_t(height);
    found.rowSize = uint32_t(rowSize); // at most the file's size
    layout = found;
    return BmpProblem::None;
}

} // namespace quorlend::tool
