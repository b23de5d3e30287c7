// DIFF images to BMP files: the header, the background fill of every bit
// count, the operations, the ones that would leave the picture, and the
// DIFF step of DecodeMember.
#include "payload/DiffToBmp.h"
#include "common/ByteOrder.h"
#include "platform/FaultHooks.h"
#include "plugin/Settings.h"
#include "tests/payload/DecodeHelpers.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/LzwEncoder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace quorlend;
using namespace quorlend::testing;
namespace faults = quorlend::platform::faults;

// Converts over the colour given (pure green unless a case says) and takes
// the block; nothing when the conversion fails.
std::optional<Bytes> Convert(const Bytes& diff, uint32_t background = DefaultBackgroundColor) {
    // The handle starts out as a non-null dummy, so finding it null after a failure proves that
    // the conversion cleared it.
    platform::MemoryHandle handle = reinterpret_cast<platform::MemoryHandle>(0x9);
    uint8_t* bmp = ConvertDiffToBmp(diff.data(), uint32_t(diff.size()), background, &handle);
    if (!bmp) {
        EXPECT_EQ(handle, nullptr);
        return std::nullopt;
    }
    // The block is delivered locked exactly once, and the returned pointer relies on that lock.
    EXPECT_EQ(platform::MovableLockCount(handle), 1u);
    return TakeBlock(handle);
}

// Everything after the two headers, 14 + 40 bytes: rows from the bottom up, each with its padding.
Bytes Pixels(const Bytes& bmp) {
    return Bytes(bmp.begin() + 54, bmp.end());
}

Bytes Repeat(std::initializer_list<uint8_t> pixel, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), pixel);
    return out;
}

// One background pixel in 32-bit BMP order: blue, green, red and an unused byte of 0.
const Bytes Green = {0x00, 0xFF, 0x00, 0x00};
// Twelve different byte values, so a pixel that is misplaced or shifted by a byte cannot pass for
// another.
const Bytes P1 = {1, 2, 3, 4}, P2 = {5, 6, 7, 8}, P3 = {9, 10, 11, 12};

// The size is 640 * 480 * 4 = 1228800 bytes of pixels plus 54 of headers. The stream holds nothing
// but the end operation, so the area shows the background alone.
TEST(DiffToBmp, HeaderOfA640By480Image) {
    std::optional<Bytes> bmp = Convert(DiffHeader(640, 480, 32).U8(0).U8(1).bytes());
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->size(), 1228854u);
    const uint8_t* b = bmp->data();
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(LoadLe32(b + 2), 1228854u);
    EXPECT_EQ(LoadLe32(b + 6), 0u);
    // Offset of the pixel area, which starts right behind the 40-byte info header checked next.
    EXPECT_EQ(LoadLe32(b + 10), 54u);
    EXPECT_EQ(LoadLe32(b + 14), 40u);
    EXPECT_EQ(LoadLe32(b + 18), 640u);
    // A positive height means that the rows are stored bottom row first, which the expected areas
    // in this file rely on.
    EXPECT_EQ(LoadLe32(b + 22), 480u);
    EXPECT_EQ(LoadLe16(b + 26), 1u);
    EXPECT_EQ(LoadLe16(b + 28), 32u);
    // Zero is a valid value for all of these fields: no compression, an image size that
    // uncompressed files may leave out, no stated resolution and no colour counts.
    for (int at = 30; at < 54; ++at)
        EXPECT_EQ(b[at], 0) << at;
    EXPECT_EQ(Pixels(*bmp), Repeat({0x00, 0xFF, 0x00, 0x00}, 640 * 480)) << "all green";
}

struct OperationCase {
    const char* name;
    Bytes diff;
    // The whole area as stored, so for a 2x2 picture the bottom row's two pixels come before the
    // top row's.
    Bytes pixels; // expected pixel area
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// In the streams below a byte other than 0 skips that many pixels. After a 0 comes a code: 0 goes
// to the next row, 1 ends the drawing, and n from 2 up copies n - 1 pixels whose bytes follow.
// Drawing starts at the top left.
std::vector<OperationCase> OperationCases() {
    // A function and not a shared object, because each case appends its own operations to a fresh
    // header.
    auto twoByTwo = [] { return DiffHeader(2, 2, 32); };
    // P1 and P2 fill the top row and P3 is the bottom row's second pixel. The bottom row is stored
    // first, which puts Green and P3 in front.
    const Bytes drawn = Concat({Green, P3, P1, P2});
    std::vector<OperationCase> cases;
    cases.push_back({"TwoRows",
                     twoByTwo()
                         .U8(0)
                         .U8(3)
                         .Bytes(P1)
                         .Bytes(P2)
                         .U8(0)
                         .U8(0)
                         .U8(1)
                         .U8(0)
                         .U8(2)
                         .Bytes(P3)
                         .U8(0)
                         .U8(1)
                         .bytes(),
                     drawn});
    // Running out of data at an operation's boundary ends the drawing just as the end operation
    // does.
    cases.push_back(
        {"TwoRowsWithoutEnd",
         twoByTwo().U8(0).U8(3).Bytes(P1).Bytes(P2).U8(0).U8(0).U8(1).U8(0).U8(2).Bytes(P3).bytes(),
         drawn});
    cases.push_back({"OnlyTheEnd", twoByTwo().U8(0).U8(1).bytes(), Repeat({0, 0xFF, 0, 0}, 4)});
    cases.push_back({"OperationsAfterTheEndAreIgnored",
                     twoByTwo().U8(0).U8(1).U8(0).U8(2).Bytes(P1).bytes(),
                     Repeat({0, 0xFF, 0, 0}, 4)});
    // Skips run on across row ends: three pixels on from the bottom row's
    // start is the top row's second pixel.
    cases.push_back({"SkipCrossesRowEnd",
                     twoByTwo().U8(0).U8(0).U8(3).U8(0).U8(2).Bytes(P1).bytes(),
                     Concat({Green, Green, Green, P1})});
    // Past the end of the area: the skip ends the stream, the copy is not made.
    cases.push_back({"SkipBeyondTheArea", twoByTwo().U8(3).U8(0).U8(2).Bytes(P1).bytes(),
                     Concat({Green, Green, Green, Green})});
    // After the skip the cursor is at byte 12 of the 16-byte area, and two pixels would reach byte
    // 20. The copy is dropped whole, so even P1, which would have fitted, is not drawn.
    cases.push_back({"CopyBeyondTheArea", twoByTwo().U8(1).U8(0).U8(3).Bytes(P1).Bytes(P2).bytes(),
                     Concat({Green, Green, Green, Green})});
    // The first next-row leads to the bottom row and the second leaves the picture, so the copy
    // that follows draws nothing.
    cases.push_back({"NextRowBelowTheBottomRow",
                     twoByTwo().U8(0).U8(0).U8(0).U8(0).U8(0).U8(2).Bytes(P1).bytes(),
                     Concat({Green, Green, Green, Green})});
    // The second copy announces two pixels, or 8 bytes, but only 4 are left. Nothing of P2 is
    // drawn, while the earlier P1 stays.
    cases.push_back({"CopyRunsPastTheData",
                     twoByTwo().U8(0).U8(2).Bytes(P1).U8(0).U8(3).Bytes(P2).bytes(),
                     Concat({Green, Green, P1, Green})});
    // A 0 without its code byte ends the drawing and keeps what was painted before it.
    cases.push_back({"ZeroAsTheLastByte", twoByTwo().U8(0).U8(2).Bytes(P1).U8(0).bytes(),
                     Concat({Green, Green, P1, Green})});
    // Bytes 14-15 not zero: the operations step by 0x10020 / 8 bytes a pixel,
    // so the first skip leaves the picture; the header keeps the 16-bit count.
    cases.push_back({"HighHalfOfTheBitCount",
                     DiffHeader(2, 2, 0x10020).U8(1).U8(0).U8(2).Bytes(P1).bytes(),
                     Concat({Green, Green, Green, Green})});
    return cases;
}

class DiffOperations : public ::testing::TestWithParam<OperationCase> {};

// A stream that leaves the picture or breaks off still has to give a BMP file; only the drawing
// stops.
TEST_P(DiffOperations, DrawWithinThePicture) {
    std::optional<Bytes> bmp = Convert(GetParam().diff);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(Pixels(*bmp), GetParam().pixels);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DiffOperations, ::testing::ValuesIn(OperationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct FillCase {
    const char* name;
    uint32_t width, height;
    uint16_t bitCount;
    // Includes the padding, which must stay 0. It is empty when the picture has no pixel area.
    Bytes row; // one expected row of the area
};

class DiffFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(DiffFill, StaysInsideEachRow) {
    // The three channels of the background differ, so a swapped colour order would show in the
    // expected rows.
    const FillCase& c = GetParam();
    // Red C0, green 80, blue 40.
    std::optional<Bytes> bmp =
        Convert(DiffHeader(c.width, c.height, c.bitCount).U8(0).U8(1).bytes(), 0x00C08040);
    ASSERT_TRUE(bmp);
    Bytes expected;
    // With an empty row or a height of 0 this leaves nothing expected, and the file must then end
    // right after its headers.
    for (uint32_t y = 0; y < c.height; ++y)
        expected.insert(expected.end(), c.row.begin(), c.row.end());
    EXPECT_EQ(Pixels(*bmp), expected);
    // The header repeats the bit count of the image even when it is one that gives no rows.
    EXPECT_EQ(LoadLe16(bmp->data() + 28), c.bitCount);
}

// The 16-bit pixel is 24 * 1024 + 16 * 32 + 8 = 0x6208, stored as 08 62. Three 24-bit pixels take
// 9 bytes and are padded to 12. Nine 4-bit pixels are 36 bits and forty 1-bit pixels are 40, so
// both need two 32-bit units, 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    BitCounts, DiffFill,
    ::testing::Values(
        FillCase{"Bits32", 3, 2, 32, Repeat({0x40, 0x80, 0xC0, 0}, 3)},
        FillCase{"Bits24", 3, 2, 24, Concat({Repeat({0x40, 0x80, 0xC0}, 3), Bytes(3, 0)})},
        // 5-5-5: red 0xC0>>3=24, green 0x80>>3=16, blue 0x40>>3=8
        FillCase{"Bits16", 3, 2, 16, Concat({Repeat({0x08, 0x62}, 3), Bytes(2, 0)})},
        FillCase{"Bits8", 5, 2, 8, Bytes(8, 0)}, FillCase{"Bits4", 9, 2, 4, Bytes(8, 0)},
        FillCase{"Bits1", 40, 2, 1, Bytes(8, 0)},
        FillCase{"UnsupportedBitCount", 7, 3, 15, Bytes{}},
        FillCase{"WidthZero", 0, 5, 32, Bytes{}}, FillCase{"HeightZero", 4, 0, 32, Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pictures that no BMP file can hold make no block and a null handle, so the
// decoded bytes are delivered; the listing gives their size by the same rule.
TEST(DiffToBmp, PicturesNoBmpCanHoldFail) {
    struct Case {
        const char* what;
        uint32_t width, height;
        uint16_t bitCount;
    };
    // The sizes must be worked out without wrapping at 32 bits. 0x3FFFFFF3 * 4 + 54 is 2^32 + 2,
    // just too large. 0x55555556 * 3 is 2^32 + 2 as well, which would wrap to 2 and be padded to
    // 4. The last three have the top bit set in a signed field and are refused even where the bit
    // count would give no rows.
    const Case cases[] = {
        {"16 GiB of rows", 65536, 65536, 32},
        {"one pixel more than the largest that fits", 0x3FFFFFF3, 1, 32},
        {"a stride that wraps to 0", 0x40000000, 3, 32},
        {"a stride that wraps to 4", 0x40000001, 1, 32},
        {"a 24-bit stride that wraps to 4", 0x55555556, 1, 24},
        {"4-bit rows whose bit count wraps", 0x46464944, 2, 4},
        {"a negative width", 0xFFFFFFE0, 1, 32},
        {"a negative height", 4, 0xFFFFFFFF, 32},
        {"a negative width of no bit count the rows know", 0x80000000, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes diff = DiffHeader(c.width, c.height, c.bitCount).U8(0).U8(1).bytes();
        uint32_t size = 0x5A5A5A5A;
        // The size query and the conversion have to refuse the same pictures. Convert also checks
        // that the handle was set to null.
        EXPECT_FALSE(DiffBmpFileSize(diff.data(), size));
        EXPECT_FALSE(Convert(diff));
    }
}

TEST(DiffToBmp, LargestPicturesFitExactly) {
    // Only the size is asked for here, from the header alone, so no block of nearly 4 GiB is
    // needed.
    uint32_t size = 0;
    // 4 * 0x3FFFFFF2 + 54 = 2^32 - 2: the largest 32-bit one-row picture.
    ASSERT_TRUE(DiffBmpFileSize(DiffHeader(0x3FFFFFF2, 1, 32).bytes().data(), size));
    EXPECT_EQ(size, 0xFFFFFFFEu);
    // An unknown bit count has no rows whatever its width.
    ASSERT_TRUE(DiffBmpFileSize(DiffHeader(0x7FFFFFFF, 0x7FFFFFFF, 15).bytes().data(), size));
    EXPECT_EQ(size, 54u);
    ASSERT_TRUE(DiffBmpFileSize(DiffHeader(640, 480, 32).bytes().data(), size));
    EXPECT_EQ(size, 1228854u);
}

TEST(DiffToBmp, FailedBlockLeavesNothing) {
    const Bytes diff = DiffHeader(4, 4, 32).U8(0).U8(1).bytes();
    // The two ways to lose the block: it cannot be allocated, or it is allocated and then cannot
    // be locked. In the second case it must be freed again, which the count of live blocks shows.
    for (auto op : {faults::Operation::Allocation, faults::Operation::Lock}) {
        int32_t before = faults::LiveBlocks();
        faults::Arm(op, 1);
        EXPECT_FALSE(Convert(diff));
        // Without this check the test could pass for a conversion that failed for some other
        // reason and never reached the armed call.
        EXPECT_TRUE(faults::Fired());
        faults::Disarm();
        EXPECT_EQ(faults::LiveBlocks(), before);
    }
}

TEST(DiffToBmp, RandomSparseImagesRoundTrip) {
    // The fixed seed makes a failing round repeatable, and SCOPED_TRACE names its number.
    std::mt19937 random(31);
    for (int round = 0; round < 60; ++round) {
        DiffImage image;
        image.width = 1 + random() % 300;
        image.height = 1 + random() % 40;
        image.bitCount = round % 2 ? 24 : 32;
        size_t count = size_t(image.width) * image.height;
        image.pixels.resize(count * image.BytesPerPixel());
        // Pixels that are not painted get random bytes too, so any of them that reached the file
        // would differ from the background.
        for (uint8_t& b : image.pixels)
            b = uint8_t(random());
        image.present.resize(count);
        bool on = false;
        // The state flips with a chance of 1 in 20 and is not reset at a row's start. Runs average
        // about 20 pixels and may go on across row ends.
        for (size_t i = 0; i < count; ++i) {
            if (random() % 20 == 0)
                on = !on;
            image.present[i] = on;
        }
        SCOPED_TRACE(round);
        // The encoder's flag changes with a period of 3 and the bit count with one of 2, so every
        // six rounds cover all their combinations.
        std::optional<Bytes> bmp = Convert(EncodeDiff(image, round % 3 != 0));
        ASSERT_TRUE(bmp);
        EXPECT_EQ(Pixels(*bmp), ExpectedBmpPixels(image, DefaultBackgroundColor));
    }
}

// DecodeMember converts only decoded data longer than 32 bytes.
TEST(DecodeMemberDiffStep, ConvertsOnlyPast32Bytes) {
    Bytes header32 = DiffHeader(2, 2, 32).bytes(); // exactly 32 bytes
    Decoded exact = DecodeThroughFile(LzwEncode(header32), 100);
    EXPECT_EQ(exact.bytes, header32) << "32 bytes stay as they are";

    Bytes image = DiffHeader(2, 2, 32).U8(0).U8(3).Bytes(P1).Bytes(P2).U8(0).U8(1).bytes();
    // The converted size is 54 bytes of headers plus four pixels of 4 bytes, 70 in all.
    Decoded converted = DecodeThroughFile(LzwEncode(image), 1000);
    ASSERT_TRUE(converted.bytes);
    EXPECT_EQ(converted.bytes->size(), 70u);
    EXPECT_EQ(Pixels(*converted.bytes), Concat({Green, Green, P1, P2}));

    // The one operation byte skips 7 pixels, which leaves a picture of 4. Nothing is drawn, yet a
    // complete file of 70 bytes is delivered.
    Bytes thirtyThree = DiffHeader(2, 2, 32).U8(7).bytes();
    Decoded justOver = DecodeThroughFile(LzwEncode(thirtyThree), 1000);
    ASSERT_TRUE(justOver.bytes);
    EXPECT_EQ(justOver.bytes->size(), 70u) << "33 bytes are converted";

    // The cap stops the decoded data at 32 bytes, which is not past the limit, so the DIFF step is
    // left out although the full image would be converted.
    Decoded peek = DecodeThroughFile(LzwEncode(image), 32);
    EXPECT_EQ(peek.bytes, header32) << "a cap of 32 gives the raw header";
}

} // namespace
