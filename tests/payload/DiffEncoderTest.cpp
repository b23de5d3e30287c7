// The library's DIFF encoder: pictures of every whole-byte form, from pixels
// and a mask or from RGBA, read back through the module's conversion to the
// same pixels and the same paint mask; the operations it chooses on a small
// picture, drawn out; and its refusals.
#include "payload/DiffEncoder.h"
#include "payload/DiffToBmp.h"
#include "platform/FaultHooks.h"
#include "plugin/Settings.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/RoundTripTally.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

// DiffSource takes the mask as plain bytes, which a std::vector<bool> cannot hand out, so the
// flags are copied into a byte array first. The source only points into the image and that array,
// so both must live until EncodeDiff returns.
Bytes Encoded(const DiffImage& image) {
    Bytes painted(image.present.begin(), image.present.end());
    DiffSource source{image.width, image.height, image.bitCount, image.pixels.data(),
                      painted.data()};
    ByteBuffer diff;
    EXPECT_EQ(EncodeDiff(source, diff), ResultOk);
    return Bytes(diff.data(), diff.data() + diff.size());
}

// The BMP file's pixel area and the mask the conversion gives, top row first.
struct ReadBack {
    // Bottom row first, as a BMP file stores it, with each row's padding bytes included.
    Bytes area;
    // One byte per pixel without padding, 0 or 255. It stays empty when the conversion gives no
    // mask.
    Bytes mask;
};
// A failed conversion is recorded here and gives an empty result, since ASSERT macros cannot be
// used in a function that returns a value.
ReadBack Convert(const Bytes& diff, uint32_t background) {
    DiffPaintMask mask;
    platform::MemoryHandle handle = nullptr;
    ReadBack back;
    if (!ConvertDiffToBmp(diff.data(), uint32_t(diff.size()), background, &handle, &mask)) {
        ADD_FAILURE() << "no BMP file";
        return back;
    }
    Bytes bmp = TakeBlock(handle);
    // The 54 bytes dropped are the 14-byte file header and the 40-byte info header. The pixels
    // follow directly for 8-bit pictures too, with no colour table between.
    back.area.assign(bmp.begin() + 54, bmp.end());
    if (!mask.empty())
        back.mask.assign(mask.data(), mask.data() + size_t(mask.width()) * mask.height());
    return back;
}

// Builds the mask in the form ReadBack holds it, so the two can be compared byte for byte.
Bytes MaskOf(const DiffImage& image) {
    Bytes mask;
    for (bool on : image.present)
        mask.push_back(on ? 255 : 0);
    return mask;
}

// Every pixel byte is 0x33 whether painted or not. The size is counted in whole bytes per pixel,
// so the bit count must be a multiple of 8.
DiffImage Blank(uint32_t width, uint32_t height, uint16_t bitCount, bool on) {
    DiffImage image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    image.pixels.assign(size_t(width) * height * (bitCount / 8), 0x33);
    image.present.assign(size_t(width) * height, on);
    return image;
}

TEST(DiffEncoder, PicturesReadBackToTheirPixelsAndMask) {
    // Row 4 is the last of five, so the encoder has four empty rows to step over before it paints
    // pixels 2 to 5.
    DiffImage bottomOnly = Blank(7, 5, 32, false);
    for (uint32_t x = 2; x < 6; ++x)
        bottomOnly.present[4 * 7 + x] = true;
    DiffImage topOnly = Blank(7, 5, 24, false);
    topOnly.present[0] = true;
    // In the fully painted case a row of 600 pixels cannot go into one copy of at most 254. It
    // takes at least three, such as 254 + 254 + 92.
    const struct {
        const char* name;
        DiffImage image;
    } cases[] = {
        {"32-bit sprite", RandomSprite(40, 30, 32, 1)},
        {"24-bit sprite", RandomSprite(33, 17, 24, 2)},
        {"16-bit sprite", RandomSprite(21, 9, 16, 3)},
        {"8-bit sprite", RandomSprite(19, 11, 8, 4)},
        // Runs past the longest skip (255) and the longest copy (254).
        {"long runs", RandomSprite(700, 6, 24, 5, {true, 400, 0, 256})},
        {"nothing painted", Blank(9, 4, 32, false)},
        {"everything painted", Blank(600, 3, 32, true)},
        {"paint on the bottom row only", bottomOnly},
        {"one pixel at the top left", topOnly},
        {"one pixel", Blank(1, 1, 24, true)},
    };
    // A second background shows that neither the mask nor the painted bytes depend on the colour
    // that fills the gaps.
    for (const auto& c : cases)
        for (uint32_t background : {DefaultBackgroundColor, 0x00123456u}) {
            SCOPED_TRACE(c.name);
            const Bytes diff = Encoded(c.image);
            ReadBack back = Convert(diff, background);
            // Only 24-bit and 32-bit areas are compared whole, background and padding included.
            // For 8 and 16 bits the loop below checks the painted pixels and the mask covers the
            // rest.
            if (c.image.BytesPerPixel() >= 3) {
                EXPECT_EQ(back.area, ExpectedBmpPixels(c.image, background));
            }
            EXPECT_EQ(back.mask, MaskOf(c.image));
            // Every painted pixel's bytes reach the file, wherever it lies.
            const uint32_t pixelSize = c.image.BytesPerPixel();
            // BMP rows are padded to a multiple of 4 bytes: 33 pixels of 24 bits take 99 bytes, so
            // the stride is 100.
            const uint32_t stride = (c.image.width * c.image.bitCount / 8 + 3) & ~3u;
            for (uint32_t y = 0; y < c.image.height; ++y)
                for (uint32_t x = 0; x < c.image.width; ++x) {
                    const size_t at = size_t(y) * c.image.width + x;
                    if (!c.image.present[at])
                        continue;
                    // The image counts rows from the top and the file from the bottom. Row 0 of
                    // the 33x17 picture is the file's row 16, at byte 1600.
                    const size_t bmpAt = size_t(c.image.height - 1 - y) * stride + x * pixelSize;
                    ASSERT_TRUE(std::equal(c.image.pixels.begin() + at * pixelSize,
                                           c.image.pixels.begin() + (at + 1) * pixelSize,
                                           back.area.begin() + bmpAt));
                }
            // HasFailure covers the whole test so far, so after one failed case no later round
            // trip is counted either.
            if (!HasFailure())
                CountCodecRoundTrip("DIFF", c.image.pixels.size());
        }
}

TEST(DiffEncoder, WritesNoOperationItCanDoWithout) {
    // 4x3, 32-bit; row 0: . # # .  row 1: nothing  row 2: nothing.
    DiffImage image = Blank(4, 3, 32, false);
    // Only the two middle pixels of the top row are painted, leaving a gap on each side of them.
    image.present[1] = image.present[2] = true;
    image.pixels.assign(48, 0);
    // Pixels 1 and 2 occupy bytes 4 to 11. Eight different values there would show a copy that
    // starts at the wrong place or mixes up its order.
    for (uint32_t i = 0; i < 8; ++i)
        image.pixels[4 + i] = uint8_t(0xA0 + i);
    // The signature is followed by width, height and bit count, each as a little-endian 32-bit
    // number. The header is then filled with zeros to 32 bytes.
    Bytes expected = {'D', 'I', 'F', 'F', 4, 0, 0, 0, 3, 0, 0, 0, 32, 0, 0, 0};
    expected.resize(32, 0);
    // Skip 1, copy 2 pixels; no skip for the gap that ends the row and no
    // next-row for the empty rows below: the end operation leaves them.
    const Bytes operations = {1, 0, 3, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0, 1};
    // The 13 operation bytes bring the whole image to 45 bytes.
    expected.insert(expected.end(), operations.begin(), operations.end());
    EXPECT_EQ(Encoded(image), expected);
}

// A 24-bit picture built by hand from the same RGBA bytes serves as the reference for mask and
// pixels.
TEST(DiffEncoder, FromRgbaPaintsWhereAlphaIsNotZero) {
    std::mt19937 random(7);
    const uint32_t width = 23, height = 13;
    Bytes rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(random());
    // About a third of the pixels get alpha 0 but keep their random colours, which must not show.
    // The others keep a random alpha, so even a faint one such as 1 has to count as painted.
    for (size_t i = 0; i < size_t(width) * height; ++i)
        if (random() % 3 == 0)
            rgba[i * 4 + 3] = 0;
    ByteBuffer diff;
    ASSERT_EQ(EncodeDiffFromRgba(rgba.data(), width, height, diff), ResultOk);
    // The same picture as 24-bit pixels (blue, green, red) and a mask.
    DiffImage image = Blank(width, height, 24, false);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        image.present[i] = rgba[i * 4 + 3] != 0;
        // Reverses the colour order: b = 0 takes byte 2 of the RGBA pixel, which is blue, and b =
        // 2 takes byte 0, red.
        for (uint32_t b = 0; b < 3; ++b)
            image.pixels[i * 3 + b] = rgba[i * 4 + 2 - b];
    }
    ReadBack back = Convert(Bytes(diff.data(), diff.data() + diff.size()), DefaultBackgroundColor);
    // This settles the bit count as well: 23 pixels of 24 bits make rows of 72 bytes, while 32-bit
    // ones would make rows of 92.
    EXPECT_EQ(back.area, ExpectedBmpPixels(image, DefaultBackgroundColor));
    EXPECT_EQ(back.mask, MaskOf(image));
}

TEST(DiffEncoder, RefusesPicturesNoBmpFileHolds) {
    // There is storage for a single pixel only, so the oversized cases must be refused from their
    // dimensions, before any pixel or mask byte is read.
    const uint8_t pixel[4] = {};
    const uint8_t painted[1] = {1};
    const struct {
        const char* name;
        DiffSource source;
    } cases[] = {
        {"4-bit pixels", {1, 1, 4, pixel, painted}},
        {"no bit count", {1, 1, 0, pixel, painted}},
        {"48-bit pixels", {1, 1, 48, pixel, painted}},
        // Neither is read: the size is refused first.
        {"rows past 4 GiB", {0x40000000, 2, 32, pixel, painted}},
        {"a width past the header's signed field", {0x80000000u, 1, 8, pixel, painted}},
    };
    for (const auto& c : cases) {
        ByteBuffer diff;
        EXPECT_EQ(EncodeDiff(c.source, diff), ResultUnknownFormat) << c.name;
        // A refusal must not leave a header or part of one in the buffer.
        EXPECT_EQ(diff.size(), 0u) << c.name;
    }
}

TEST(DiffEncoder, EachFailedAllocationIsNoMemory) {
    const DiffImage image = RandomSprite(300, 80, 32, 11);
    const Bytes painted(image.present.begin(), image.present.end());
    const DiffSource source{image.width, image.height, image.bitCount, image.pixels.data(),
                            painted.data()};
    // The lambda runs once for each allocation made to fail, and once more with no failure left to
    // meet, where the encode must succeed.
    SweepCounts counts = SweepFaults(
        {AllocationFails}, [] {},
        [&](const FailurePoint& point) {
            ByteBuffer diff;
            Result result = EncodeDiff(source, diff);
            // StopFault is asked only after the encode has finished. Its answer tells whether the
            // armed failure was met, and that decides which result is right.
            EXPECT_EQ(result, StopFault() ? ResultNoMemory : ResultOk) << Describe(point);
        });
    // Guards against a sweep that passes because it found hardly anything to fail.
    EXPECT_GE(counts.total, 2u);
    // The count is compared with 0 and not with an earlier reading, so blocks left live by another
    // test in the same process would fail this one.
    EXPECT_EQ(platform::faults::LiveBlocks(), 0);
}

} // namespace
