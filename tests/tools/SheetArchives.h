#pragma once
// Archives of pictures for the contact sheet, made by the project's writers.
#include "tests/support/ArchiveWriters.h"

#include <cstdint>

namespace quorlend::testing {

// Quadrant colours as R, G, B, top-left, top-right, bottom-left, bottom-right:
// a picture drawn turned, mirrored or with its channels swapped shows it.
struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb QuadrantColours[4] = {{200, 40, 40}, {40, 160, 60}, {40, 60, 200}, {230, 200, 40}};

// A 24-bit BMP file of width x height in the four quadrant colours.
Bytes MakeQuadrantBmp(uint32_t width, uint32_t height);

// A BIN archive with code page 932 names: a photo-like picture (256x192) as
// a BMP file, quadrant pictures wide (300x100), tall (60x200) and small
// (24x24), a 32-bit DIFF sprite (64x64, a disc) and a text member, in this
// order.
Bytes MakeSheetBinArchive();

} // namespace quorlend::testing
