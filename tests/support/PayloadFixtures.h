#pragma once
// Member contents for the BIN and VCT cases: text and noise to compress, and
// DIFF sparse images with what a host must get for them, a BMP file over the
// default background, pure green.
#include "tests/support/DiffEncoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlend::testing {

// Words and punctuation that compress well, and bytes that do not; the same
// for the same seed.
std::vector<uint8_t> MakeTextLike(size_t size, uint32_t seed);
std::vector<uint8_t> MakeNoise(size_t size, uint32_t seed);

// blue | green << 8 | red << 16: the colour of every pixel a DIFF image does
// not give, while nobody has set another.
constexpr uint32_t PureGreen = 0x0000FF00;

// A picture as a viewer shows it: width x height pixels, top row first, three
// bytes a pixel in blue, green, red order.
struct ShownPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgr;
};

// A sparse image: an ellipse of present pixels with a hole in it and a few
// stray ones, varied colours (and a varied fourth byte at 32 bits).
DiffImage MakeSparseImage(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t seed);

// The picture a viewer must show: the image's pixels, pure green elsewhere.
ShownPicture ShownOverGreen(const DiffImage& image);

// The 54-byte header of a BMP file of the whole block's size with no colour
// table: "BM", the file size, 0, the pixel area at 54, a 40-byte information
// header of width x height (bottom row first), one plane, bitCount, and every
// later field 0.
void ExpectBmpHeader(const std::vector<uint8_t>& bmp, uint32_t width, uint32_t height,
                     uint16_t bitCount);

// The BMP file's header fields and its whole pixel area, padding included.
void ExpectBmpOfDiff(const std::vector<uint8_t>& bmp, const DiffImage& image);

} // namespace quorlend::testing
