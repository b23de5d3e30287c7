#pragma once
// DIFF sparse images from pictures: the painted pixels become copy
// operations, the others stay background. ConvertDiffToBmp reads the result
// back to the same pixels and the same paint mask.
#include "common/ByteBuffer.h"
#include "common/Result.h"

#include <cstdint>

namespace quorlend {

// Pixels and which of them are painted, rows top to bottom as the picture
// is seen.
struct DiffSource {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitCount = 32;           // 8, 16, 24 or 32: whole bytes a pixel
    const uint8_t* pixels = nullptr;  // width * bitCount / 8 bytes a row, rows back to back
    const uint8_t* painted = nullptr; // width * height bytes, non-zero where painted
};

// Appends the DIFF image of `source` to `diff` (cleared first): the 32-byte
// header, then per row a skip for each gap before a painted run (none for
// the gap that ends a row), a copy for each painted run (split at 254
// pixels), next-row between rows, nothing for the unpainted rows at the
// bottom, and the end operation. ResultUnknownFormat when the bit count is
// not whole bytes or the picture is larger than a BMP file can hold (it
// would not be converted); ResultNoMemory when the output cannot be had.
Result EncodeDiff(const DiffSource& source, ByteBuffer& diff);

// From RGBA pixels (4 bytes a pixel, rows top to bottom): painted where the
// alpha is not 0, stored as 24-bit pixels (blue, green, red), the smallest
// form that keeps every colour.
Result EncodeDiffFromRgba(const uint8_t* rgba, uint32_t width, uint32_t height, ByteBuffer& diff);

} // namespace quorlend
