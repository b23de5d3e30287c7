// The mask of the pixels a DIFF image's copies paint: small images whose
// expected masks are drawn out by hand, every prefix of encoded images, and
// encoded images of every whole-byte form. Asking for the mask never changes
// the BMP file.
#include "payload/DiffToBmp.h"
#include "platform/FaultHooks.h"
#include "plugin/Settings.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/HostBlocks.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace {

using namespace quorlend;
using namespace quorlend::testing;
namespace faults = quorlend::platform::faults;

struct Converted {
    Bytes bmp;
    std::vector<std::string> mask; // top row first, '#' painted, '.' background
    bool maskEmpty = true;
};

std::optional<Bytes> ConvertPlain(const Bytes& diff) {
    platform::MemoryHandle handle = nullptr;
    if (!ConvertDiffToBmp(diff.data(), uint32_t(diff.size()), DefaultBackgroundColor, &handle))
        return std::nullopt;
    return TakeBlock(handle);
}

// Converts with a mask, and checks that the BMP file is the one the
// conversion without a mask builds.
std::optional<Converted> ConvertWithMask(const Bytes& diff) {
    DiffPaintMask mask;
    platform::MemoryHandle handle = nullptr;
    if (!ConvertDiffToBmp(diff.data(), uint32_t(diff.size()), DefaultBackgroundColor, &handle,
                          &mask)) {
        EXPECT_EQ(handle, nullptr);
        EXPECT_TRUE(mask.empty());
        return std::nullopt;
    }
    Converted out;
    out.bmp = TakeBlock(handle);
    std::optional<Bytes> plain = ConvertPlain(diff);
    EXPECT_TRUE(plain && *plain == out.bmp) << "the mask changed the BMP file";
    out.maskEmpty = mask.empty();
    for (uint32_t y = 0; y < mask.height(); ++y) {
        std::string row;
        for (uint32_t x = 0; x < mask.width(); ++x) {
            const uint8_t value = mask.row(y)[x];
            EXPECT_TRUE(value == 0 || value == 255) << int(value);
            row += value ? '#' : '.';
        }
        out.mask.push_back(row);
    }
    return out;
}

const Bytes P = {0x11, 0x22, 0x33, 0x44}; // one 32-bit pixel

struct MaskCase {
    const char* name;
    Bytes diff;
    std::vector<std::string> mask; // empty: the form has no mask
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<MaskCase> MaskCases() {
    std::vector<MaskCase> cases;
    // Copies that end exactly at a row's end, on both rows.
    cases.push_back({"CopiesToRowEnds",
                     DiffHeader(3, 2, 32)
                         .U8(1)
                         .U8(0)
                         .U8(3)
                         .Bytes(P)
                         .Bytes(P)
                         .U8(0)
                         .U8(0)
                         .U8(0)
                         .U8(4)
                         .Bytes(P)
                         .Bytes(P)
                         .Bytes(P)
                         .bytes(),
                     {".##", "###"}});
    // From the bottom row's start a skip of 4 pixels in a row of 3 lands on
    // the middle row's second pixel.
    cases.push_back(
        {"SkipPastTheWidth",
         DiffHeader(3, 3, 32).U8(0).U8(0).U8(0).U8(0).U8(4).U8(0).U8(2).Bytes(P).bytes(),
         {"...", ".#.", "..."}});
    // A copy from the bottom row's last pixel runs on into the top row.
    cases.push_back({"CopyPastTheWidth",
                     DiffHeader(2, 2, 32).U8(0).U8(0).U8(1).U8(0).U8(3).Bytes(P).Bytes(P).bytes(),
                     {"#.", ".#"}});
    // 24 bits, one pixel a row, rows of 4 bytes: skipping one pixel from the
    // bottom row's start puts the cursor on its padding byte; the copy's
    // three bytes are that byte and two of the middle row's pixel.
    cases.push_back(
        {"CopyThroughPadding24",
         DiffHeader(1, 3, 24).U8(0).U8(0).U8(0).U8(0).U8(1).U8(0).U8(2).U8(7).U8(8).U8(9).bytes(),
         {".", "#", "."}});
    // 16 bits, rows of 3 pixels and 2 padding bytes: a copy of 2 pixels from
    // the last one writes that pixel and the padding, nothing above.
    cases.push_back(
        {"CopyIntoPadding16",
         DiffHeader(3, 2, 16).U8(0).U8(0).U8(2).U8(0).U8(3).U8(1).U8(2).U8(3).U8(4).bytes(),
         {"...", "..#"}});
    // 8 bits, rows of 3 pixels and 1 padding byte: on the top row a copy to
    // its last pixel; on the bottom row a skip to the padding byte and a copy
    // of 2 bytes, the padding and the top row's first pixel.
    cases.push_back({"EightBitsThroughPadding",
                     DiffHeader(3, 2, 8)
                         .U8(2)
                         .U8(0)
                         .U8(2)
                         .U8(5)
                         .U8(0)
                         .U8(0)
                         .U8(3)
                         .U8(0)
                         .U8(3)
                         .U8(6)
                         .U8(7)
                         .bytes(),
                     {"#.#", "..."}});
    // A copy whose pixels are not all in the data is not made.
    cases.push_back({"CopyRunsPastTheData",
                     DiffHeader(2, 2, 32).U8(0).U8(2).Bytes(P).U8(0).U8(3).Bytes(P).bytes(),
                     {"#.", ".."}});
    cases.push_back({"ZeroAsTheLastByte",
                     DiffHeader(2, 2, 32).U8(0).U8(2).Bytes(P).U8(0).bytes(),
                     {"#.", ".."}});
    cases.push_back(
        {"NothingAfterTheEnd",
         DiffHeader(2, 2, 32).U8(0).U8(2).Bytes(P).U8(0).U8(1).U8(0).U8(2).Bytes(P).bytes(),
         {"#.", ".."}});
    cases.push_back({"NextRowBelowTheBottomRow",
                     DiffHeader(2, 2, 32).U8(0).U8(0).U8(0).U8(0).U8(0).U8(2).Bytes(P).bytes(),
                     {"..", ".."}});
    cases.push_back({"CopyBeyondTheArea",
                     DiffHeader(2, 2, 32).U8(1).U8(0).U8(3).Bytes(P).Bytes(P).bytes(),
                     {"..", ".."}});
    // Forms without whole-byte pixels, or without pixels: no mask.
    cases.push_back({"Bits15", DiffHeader(3, 2, 15).U8(0).U8(2).U8(1).U8(2).bytes(), {}});
    cases.push_back({"Bits4", DiffHeader(9, 2, 4).U8(0).U8(2).bytes(), {}});
    cases.push_back({"Bits1", DiffHeader(40, 2, 1).U8(0).U8(2).bytes(), {}});
    cases.push_back({"WidthZero", DiffHeader(0, 2, 32).U8(0).U8(1).bytes(), {}});
    return cases;
}

class DiffMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(DiffMask, MarksExactlyThePaintedPixels) {
    std::optional<Converted> converted = ConvertWithMask(GetParam().diff);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->maskEmpty, GetParam().mask.empty());
    EXPECT_EQ(converted->mask, GetParam().mask);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffMask, ::testing::ValuesIn(MaskCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A sprite whose present pixels never share a byte with the background:
// then a pixel was painted exactly when the BMP file shows it in other bytes.
DiffImage Sprite(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t seed) {
    return RandomSprite(width, height, bitCount, seed, {false, 5, 0x40, 0x80});
}

std::vector<std::string> PresentRows(const DiffImage& image) {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < image.height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < image.width; ++x)
            row += image.present[size_t(y) * image.width + x] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// What the BMP file shows: '#' where a pixel's bytes are not all the
// background's (pure green, or 0 for 16 bits and palette forms: the fill
// of pure green at 5-5-5 is 0x03E0).
std::vector<std::string> DifferentFromBackground(const Bytes& bmp, const DiffImage& image) {
    const uint32_t size = image.BytesPerPixel();
    const uint32_t stride = (image.width * size + 3) & ~3u;
    Bytes background(size, 0);
    if (size >= 3)
        background[1] = 0xFF;
    else if (size == 2)
        background = {0xE0, 0x03};
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = bmp.data() + 54 + size_t(image.height - 1 - y) * stride;
        std::string shown;
        for (uint32_t x = 0; x < image.width; ++x)
            shown += Bytes(row + x * size, row + (x + 1) * size) == background ? '.' : '#';
        rows.push_back(shown);
    }
    return rows;
}

TEST(DiffMaskOfSprites, EqualsThePresentPixelsInEveryForm) {
    uint32_t seed = 1;
    for (uint16_t bitCount : {8, 16, 24, 32})
        for (uint32_t width : {1u, 3u, 7u, 64u, 300u}) {
            SCOPED_TRACE(::testing::Message() << bitCount << " bits, width " << width);
            DiffImage image = Sprite(width, 9, bitCount, seed++);
            std::optional<Converted> converted = ConvertWithMask(EncodeDiff(image, seed % 2));
            ASSERT_TRUE(converted);
            EXPECT_EQ(converted->mask, PresentRows(image));
        }
}

TEST(DiffMaskOfSprites, EveryPrefixMarksWhatItDrew) {
    for (uint16_t bitCount : {8, 16, 24, 32}) {
        SCOPED_TRACE(bitCount);
        DiffImage image = Sprite(11, 5, bitCount, bitCount);
        const Bytes diff = EncodeDiff(image);
        for (size_t size = DiffHeaderSize + 1; size <= diff.size(); ++size) {
            std::optional<Converted> converted =
                ConvertWithMask(Bytes(diff.begin(), diff.begin() + std::ptrdiff_t(size)));
            ASSERT_TRUE(converted) << size;
            ASSERT_EQ(converted->mask, DifferentFromBackground(converted->bmp, image)) << size;
        }
    }
}

TEST(DiffMaskOfSprites, AMaskThatCannotBeHadFailsTheConversion) {
    const Bytes diff = EncodeDiff(Sprite(8, 8, 32, 5));
    // The BMP block is the first allocation, the mask the second.
    for (uint32_t call : {1u, 2u}) {
        const int32_t before = faults::LiveBlocks();
        faults::Arm(faults::Operation::Allocation, call);
        EXPECT_FALSE(ConvertWithMask(diff)) << call;
        EXPECT_TRUE(faults::Fired()) << call;
        faults::Disarm();
        EXPECT_EQ(faults::LiveBlocks(), before) << call;
    }
}

} // namespace
