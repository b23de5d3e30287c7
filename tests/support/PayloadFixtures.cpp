/*
 * Makes seeded member contents and checks the BMP files that readers deliver for sparse images. A
 * generated image serves both as input to the encoder and as the source of what is expected: its
 * present flags decide, pixel by pixel, between its own colour and pure green. Images and shown
 * pictures run top row first, BMP files bottom row first, so the checks turn the rows over. The
 * generators take raw values from the engine, whose sequence the C++ standard fixes, so a seed
 * gives the same data with any standard library.
 */
#include "tests/support/PayloadFixtures.h"

#include "tests/support/SampleData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace quorlend::testing {
namespace {

// The caller must make sure that at + 3 is inside b. Each byte is widened before its shift, so a
// top byte of 0x80 or more does not run into a sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

} // namespace

std::vector<uint8_t> MakeTextLike(size_t size, uint32_t seed) {
    static const char* const words[] = {"archive", "member", "picture", "the", "of",    "a",
                                        "block",   "and",    "viewer",  "row", "pixel", "to"};
    std::mt19937 random(seed);
    std::vector<uint8_t> text;
    while (text.size() < size) {
        const char* word = words[random() % 12];
        text.insert(text.end(), word, word + std::char_traits<char>::length(word));
        // Of 16 picks one ends the line, one puts a comma and 14 put a space. The comma has no
        // space after it.
        const uint32_t pick = random() % 16;
        text.push_back(pick == 0 ? '\n' : pick == 1 ? ',' : ' ');
    }
    // The loop stops at or past size, so the cut may fall inside the last word.
    text.resize(size);
    return text;
}

std::vector<uint8_t> MakeNoise(size_t size, uint32_t seed) {
    return RandomBytes(size, seed);
}

DiffImage MakeSparseImage(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t seed) {
    DiffImage image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    const uint32_t pixelSize = image.BytesPerPixel();
    image.pixels.resize(size_t(width) * height * pixelSize);
    image.present.resize(size_t(width) * height);
    std::mt19937 random(seed);
    const double cx = width / 2.0, cy = height / 2.0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Pixels are stored row by row without padding; at counts pixels, and the byte offset
            // is at * pixelSize.
            const size_t at = size_t(y) * width + x;
            const double dx = (x - cx) / cx, dy = (y - cy) / cy;
            const double r = dx * dx + dy * dy;
            // r is 0 at the centre and 1 where the ellipse would touch the edges, so the ring lies
            // between 0.1 and 0.8. The stray draw happens just for pixels outside the ring, and
            // 32-bit pixels draw once more below. A change to the order or number of draws
            // therefore alters every later pixel for the same seed.
            image.present[at] = (r < 0.8 && r > 0.1) || random() % 17 == 0;
            uint8_t* pixel = &image.pixels[at * pixelSize];
            // Colours wrap modulo 256: at x = 100, red is 255 - 300, which is stored as 211.
            // Absent pixels get colours too, so code that ignores the present flags shows up as a
            // wrong picture.
            pixel[0] = uint8_t(x * 5 + y);
            pixel[1] = uint8_t(y * 7 + (random() & 7));
            pixel[2] = uint8_t(255 - x * 3);
            if (pixelSize == 4)
                pixel[3] = uint8_t(random());
        }
    return image;
}

ShownPicture ShownOverGreen(const DiffImage& image) {
    ShownPicture shown;
    shown.width = image.width;
    shown.height = image.height;
    const uint32_t pixelSize = image.BytesPerPixel();
    for (size_t at = 0; at < image.present.size(); ++at) {
        if (image.present[at]) {
            const uint8_t* pixel = &image.pixels[at * pixelSize];
            // Three bytes are taken at either depth; the fourth byte of a 32-bit pixel is not part
            // of what is shown.
            shown.bgr.insert(shown.bgr.end(), pixel, pixel + 3);
        } else {
            shown.bgr.insert(shown.bgr.end(), {0x00, 0xFF, 0x00});
        }
    }
    return shown;
}

void ExpectBmpHeader(const std::vector<uint8_t>& bmp, uint32_t width, uint32_t height,
                     uint16_t bitCount) {
    // A failed ASSERT leaves this function but not its caller, which goes on with its own checks.
    // The size is tested first because every read below relies on 54 bytes being there.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 6), 0u);
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), width);
    EXPECT_EQ(Le32(bmp, 22), height);
    EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
    EXPECT_EQ(bmp[28] | bmp[29] << 8, bitCount);
    EXPECT_TRUE(std::all_of(bmp.begin() + 30, bmp.begin() + 54, [](uint8_t b) { return b == 0; }));
}

void ExpectBmpOfDiff(const std::vector<uint8_t>& bmp, const DiffImage& image) {
    const std::vector<uint8_t> area = ExpectedBmpPixels(image, PureGreen);
    // Stops here on a wrong size, since the comparison and the loop below index bmp by the image's
    // dimensions.
    ASSERT_EQ(bmp.size(), 54 + area.size());
    ExpectBmpHeader(bmp, image.width, image.height, image.bitCount);
    EXPECT_TRUE(std::equal(area.begin(), area.end(), bmp.begin() + 54))
        << "pixel area differs from the image over pure green";
    if (image.bitCount == 32) {
        // Spelled out: a background pixel is blue 0, green 255, red 0, then 0.
        size_t wrong = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                if (image.present[size_t(y) * image.width + x])
                    continue;
                // Row y is stored at height - 1 - y. In a 48 x 40 image the top left pixel is at
                // 54 + 39 * 48 * 4 = 7542. Rows of four-byte pixels need no padding, so the width
                // alone gives the row length.
                const size_t at = 54 + (size_t(image.height - 1 - y) * image.width + x) * 4;
                if (bmp[at] != 0x00 || bmp[at + 1] != 0xFF || bmp[at + 2] != 0x00 ||
                    bmp[at + 3] != 0x00)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0u) << "background pixels that are not 00 FF 00 00";
    }
}

} // namespace quorlend::testing
