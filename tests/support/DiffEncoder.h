#pragma once
// DIFF sparse images for fixtures: the library's encoder over the tests'
// picture type, what its BMP file must show, and random sprites.
#include "payload/DiffEncoder.h"
#include "tests/support/ByteWriter.h"

#include <cstdint>
#include <vector>

namespace quorlend::testing {

using Bytes = std::vector<uint8_t>;

struct DiffImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitCount = 32;
    Bytes pixels;              // top row first, width * bitCount / 8 bytes a row
    std::vector<bool> present; // width * height, top row first
    uint32_t BytesPerPixel() const { return bitCount / 8u; }
};

// The library's DIFF image of `image` (payload/DiffEncoder.h), without its
// end operation when asked; throws when the library refuses.
Bytes EncodeDiff(const DiffImage& image, bool endOperation = true);

// The BMP pixel area the conversion must build: bottom row first, rows
// padded to the BMP stride, absent pixels and padding as the background
// fill lays them (32 and 24 bits only).
Bytes ExpectedBmpPixels(const DiffImage& image, uint32_t backgroundColor);

// The 32-byte DIFF header with a 32-bit bit-count field, for hand-made
// operations to follow.
ByteWriter DiffHeader(uint32_t width, uint32_t height, uint32_t bitField);

// How a random sprite is drawn: runs of present and absent pixels that
// change with a chance of 1 in toggleOdds at every pixel, the first pixel
// present or not, and pixel bytes from lowestByte on, byteSpan values.
struct SpriteShape {
    bool firstPresent = true;
    uint32_t toggleOdds = 6;
    uint8_t lowestByte = 0;
    uint32_t byteSpan = 256;
};
DiffImage RandomSprite(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t seed,
                       const SpriteShape& shape = {});

// A 3x2 24-bit sprite with two pixels absent.
DiffImage SmallSprite();

} // namespace quorlend::testing
