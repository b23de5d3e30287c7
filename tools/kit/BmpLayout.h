#pragma once
// Where a BMP file's parts lie, checked against the bytes it holds before
// any pixel is read: the headers, the colour table, the pixel rows. A file
// that passes holds every byte its pixels are read from, and a picture of
// a size the tool can keep in memory.
#include <cstddef>
#include <cstdint>

namespace quorlend::tool {

// The most pixels a picture may have: 8192 x 4096, 128 MiB as RGBA. A
// picture's pixels are held two or three times over while a PNG file or a
// thumbnail is made of them.
constexpr uint64_t MaxBmpPixels = uint64_t(1) << 25;
// The longest side the pixel reader takes.
constexpr uint32_t MaxBmpSide = uint32_t(1) << 24;

enum class BmpProblem {
    None,
    NotBmp,              // no "BM" signature
    UnknownHeader,       // an information header of another size than 12, 40, 56, 108, 124
    HeadersCut,          // the file ends inside its headers (or bit-field masks)
    NotOnePlane,         // a plane count other than 1
    NoPicture,           // a width or height of 0, or one that is negative or cannot be
    UnknownBitCount,     // not 1, 4, 8, 16, 24 or 32 (1, 4, 8, 24 with the 12-byte header)
    RunLengthCoded,      // RLE4 or RLE8 pixels
    UnknownCompression,  // bit fields on other than 16 or 32 bits, or another compression
    FieldsInV3Header,    // bit fields in a 56-byte header, which the reader takes from elsewhere
    PixelsInsideHeaders, // the pixel data offset points into the headers
    PixelsInsideColourTable, // the pixel data offset points into the colour table (or no table)
    PixelsCut,               // fewer pixel bytes than rows x row size
    TooManyPixels,           // beyond MaxBmpPixels or a side beyond MaxBmpSide
};

// Why a file is not read, as the tool says it.
const char* BmpProblemText(BmpProblem problem);

struct BmpLayout {
    uint32_t headerSize = 0;     // 12, 40, 56, 108 or 124
    uint32_t width = 0;          // 1..MaxBmpSide
    uint32_t height = 0;         // 1..MaxBmpSide; width * height <= MaxBmpPixels
    bool topDown = false;        // a negative height: the first row is the top one
    uint16_t bitCount = 0;       // 1, 4, 8, 16, 24 or 32
    uint32_t compression = 0;    // 0, or 3 (bit fields) with 16 and 32 bits
    uint32_t tableAt = 0;        // the colour table, after the headers and masks
    uint32_t tableEntrySize = 0; // 3 with the 12-byte header, else 4
    uint32_t tableEntries = 0;   // entries the pixels may name that the table holds: 0..256
    uint32_t pixelsAt = 0;       // the first pixel row, at least the end of the colour table
    uint32_t rowSize = 0;        // bytes a row takes, padded to 4; height rows fit in the file
};

// Reads and checks the headers of bytes[0..size). Writes layout only when
// the answer is BmpProblem::None.
BmpProblem ReadBmpLayout(const uint8_t* bytes, size_t size, BmpLayout& layout);

} // namespace quorlend::tool
