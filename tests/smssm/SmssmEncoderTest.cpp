// The library's SMSSM picture encoder: full and difference pictures decode,
// through the module's decoder, to exactly their pixels; every component of
// every coded block takes the narrowest coding any seed allows (found here by
// trying every seed along the format's tree as the tests write it out), and
// blocks that are black, or equal to the base, are not stored.
#include "smssm/SmssmEncoder.h"
#include "platform/FaultHooks.h"
#include "smssm/SmssmBlockDecoder.h"
#include "smssm/SmssmPictureHeader.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/RoundTripTally.h"
#include "tests/support/SmssmEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace quorlend {
namespace {

using testing::Bytes;
using testing::SmssmPixels;

Bytes Encode(const SmssmPixels& pixels, const SmssmEncoding& encoding = {}) {
    ByteBuffer member;
    EXPECT_EQ(EncodeSmssmFullPicture({pixels.blocksAcross, pixels.blocksDown, pixels.bytes.data()},
                                     encoding, member),
              ResultOk);
    return Bytes(member.data(), member.data() + member.size());
}

Bytes EncodeDifference(const SmssmPixels& base, const SmssmPixels& target) {
    ByteBuffer member;
    EXPECT_EQ(EncodeSmssmDifferencePicture(
                  {base.blocksAcross, base.blocksDown, base.bytes.data()},
                  {target.blocksAcross, target.blocksDown, target.bytes.data()}, {}, member),
              ResultOk);
    return Bytes(member.data(), member.data() + member.size());
}

// Decodes the member on top of `pixels`.
void DecodeOnto(const Bytes& member, Bytes& pixels) {
    const SmssmPictureHeader header = ReadSmssmPictureHeader(member.data());
    ASSERT_EQ(DecodeSmssmBlocks(header, member.data() + 8, uint32_t(member.size() - 8),
                                pixels.data(), uint32_t(pixels.size())),
              ResultOk);
}

// The narrowest coding of a component's 64 values under the best seed,
// by trying all 256.
uint8_t NarrowestCoding(const uint8_t values[64]) {
    uint8_t best = 3;
    for (uint32_t seed = 0; seed < 256; ++seed) {
        int8_t residuals[64];
        for (uint32_t cell = 0; cell < 64; ++cell) {
            const int p = testing::SmssmPredecessor(cell);
            residuals[cell] = int8_t(uint8_t(values[cell] - (p < 0 ? seed : values[p])));
        }
        best = std::min(best, testing::SmallestSmssmCoding(residuals));
    }
    return best;
}

// Checks every block's flag against the narrowest codings of `values` (the
// cell values the block stores: pixels, or target - base + 128), and that
// exactly the blocks `stored` says are coded.
template <typename ValueOf, typename IsStored>
void ExpectNarrowestCodings(const Bytes& member, const SmssmPixels& grid, ValueOf valueOf,
                            IsStored stored) {
    uint32_t expectedSize = 8 + grid.blocksAcross * grid.blocksDown;
    for (uint32_t by = 0; by < grid.blocksDown; ++by)
        for (uint32_t bx = 0; bx < grid.blocksAcross; ++bx) {
            const uint8_t flag = member[8 + by * grid.blocksAcross + bx];
            if (!stored(bx, by)) {
                EXPECT_EQ(flag, SmssmEmptyBlockFlag) << bx << "," << by;
                continue;
            }
            ASSERT_NE(flag, SmssmEmptyBlockFlag) << bx << "," << by;
            expectedSize += 3;
            for (uint32_t c = 0; c < 3; ++c) {
                uint8_t values[64];
                for (uint32_t cell = 0; cell < 64; ++cell)
                    values[cell] = valueOf(8 * bx + cell % 8, 8 * by + cell / 8, c);
                const uint8_t coding = uint8_t(CodingOfComponent(flag, c));
                EXPECT_EQ(coding, NarrowestCoding(values)) << bx << "," << by << " c" << c;
                expectedSize += ResidualBytes(ComponentCoding(coding));
            }
        }
    EXPECT_EQ(member.size(), expectedSize);
}

// Pictures whose blocks need each coding: values that step by up to
// `step` between neighbours, over a level, with black blocks among them.
SmssmPixels Stepped(uint32_t across, uint32_t down, uint32_t step, uint32_t seed) {
    SmssmPixels pixels(across, down);
    std::mt19937 random(seed);
    for (uint32_t row = 0; row < pixels.height(); ++row)
        for (uint32_t x = 0; x < pixels.width(); ++x)
            for (uint32_t c = 0; c < 3; ++c)
                pixels.at(x, row, c) =
                    uint8_t(100 + (x + row * 3 + c) % 5 * step / 4 + random() % (step + 1));
    for (uint32_t row = 0; row < 8; ++row) // block (0, 0) black
        for (uint32_t x = 0; x < 8; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                pixels.at(x, row, c) = 0;
    return pixels;
}

// Blocks of four flat quadrants whose levels span exactly what a field
// holds (3, 15 and 63 apart, one of them across the wrap), and more: only
// the seed decides the coding there.
SmssmPixels FlatQuadrants() {
    const uint8_t levels[4][4] = {
        {200, 201, 202, 203}, {250, 255, 4, 9}, {10, 40, 73, 30}, {0, 85, 170, 255}};
    SmssmPixels pixels(4, 1);
    for (uint32_t b = 0; b < 4; ++b)
        for (uint32_t row = 0; row < 8; ++row)
            for (uint32_t x = 0; x < 8; ++x)
                for (uint32_t c = 0; c < 3; ++c)
                    pixels.at(8 * b + x, row, c) =
                        uint8_t(levels[b][(row / 4) * 2 + x / 4] + (c == 1 ? 100 : 0));
    return pixels;
}

struct Picture {
    const char* name;
    SmssmPixels pixels;
};

std::vector<Picture> Pictures() {
    SmssmPixels flat(3, 2, 77);
    SmssmPixels wrapping(2, 1, 0);
    // Roots around the wrap of byte values: 254, 255, 0, 1 fit Residual2.
    for (uint32_t row = 0; row < 8; ++row)
        for (uint32_t x = 0; x < 16; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                wrapping.at(x, row, c) = uint8_t(254 + (x + row) % 4);
    return {
        {"black", SmssmPixels(2, 2, 0)},
        {"flat", flat},
        {"values around the wrap", wrapping},
        {"flat quadrants at the edge of each field", FlatQuadrants()},
        {"steps of 1", Stepped(4, 3, 1, 1)},
        {"steps of 6", Stepped(4, 3, 6, 2)},
        {"steps of 25", Stepped(4, 3, 25, 3)},
        {"noise", Stepped(3, 3, 255, 4)},
        {"photo-like", testing::MakePhotoLikePixels(12, 9, 5)},
    };
}

TEST(SmssmEncoder, FullPicturesDecodeToTheirPixelsInTheNarrowestCodings) {
    for (const Picture& picture : Pictures()) {
        SCOPED_TRACE(picture.name);
        const SmssmPixels& pixels = picture.pixels;
        const Bytes member = Encode(pixels);
        Bytes decoded(pixels.bytes.size(), 0x5A);
        DecodeOnto(member, decoded);
        EXPECT_TRUE(decoded == pixels.bytes);
        if (decoded == pixels.bytes)
            testing::CountCodecRoundTrip("SMSSM pictures", pixels.bytes.size());
        auto valueOf = [&](uint32_t x, uint32_t row, uint32_t c) { return pixels.at(x, row, c); };
        auto stored = [&](uint32_t bx, uint32_t by) {
            for (uint32_t row = 8 * by; row < 8 * by + 8; ++row)
                for (uint32_t x = 8 * bx; x < 8 * bx + 8; ++x)
                    for (uint32_t c = 0; c < 3; ++c)
                        if (pixels.at(x, row, c))
                            return true;
            return false;
        };
        ExpectNarrowestCodings(member, pixels, valueOf, stored);
    }
}

TEST(SmssmEncoder, DifferencePicturesStoreOnlyTheChangedBlocks) {
    for (const Picture& picture : Pictures()) {
        SCOPED_TRACE(picture.name);
        const SmssmPixels& base = picture.pixels;
        const SmssmPixels target = testing::MakeChangedPixels(base, 9);
        const Bytes member = EncodeDifference(base, target);
        EXPECT_EQ(member[1], 1); // the flag the archive links a base for
        Bytes decoded = base.bytes;
        DecodeOnto(member, decoded);
        EXPECT_TRUE(decoded == target.bytes);
        if (decoded == target.bytes)
            testing::CountCodecRoundTrip("SMSSM difference pictures", target.bytes.size());
        auto valueOf = [&](uint32_t x, uint32_t row, uint32_t c) {
            return uint8_t(target.at(x, row, c) - base.at(x, row, c) + 128);
        };
        auto stored = [&](uint32_t bx, uint32_t by) {
            for (uint32_t row = 8 * by; row < 8 * by + 8; ++row)
                for (uint32_t x = 8 * bx; x < 8 * bx + 8; ++x)
                    for (uint32_t c = 0; c < 3; ++c)
                        if (target.at(x, row, c) != base.at(x, row, c))
                            return true;
            return false;
        };
        ExpectNarrowestCodings(member, base, valueOf, stored);
    }
}

TEST(SmssmEncoder, HeaderFieldsAndOptions) {
    const SmssmPixels pixels = testing::MakePhotoLikePixels(3, 2, 6);
    SmssmEncoding encoding;
    encoding.width = 21;
    encoding.height = 13;
    encoding.minimumCoding = 3;
    encoding.emptyBlocks = false;
    SmssmPixels black(1, 1, 0);
    const Bytes member = Encode(pixels, encoding);
    EXPECT_EQ(Bytes(member.begin(), member.begin() + 8), (Bytes{0, 0, 21, 0, 13, 0, 3, 2}));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(member[8 + i], 0x3F); // Residual8 for all three components
    Bytes decoded(pixels.bytes.size());
    DecodeOnto(member, decoded);
    EXPECT_TRUE(decoded == pixels.bytes);
    // Without empty blocks a black block is coded, here in Residual8.
    const Bytes coded = Encode(black, encoding);
    EXPECT_EQ(coded.size(), 8u + 1 + 3 + 3 * 64);
}

TEST(SmssmEncoder, RefusesWhatNoPictureHolds) {
    const Bytes pixels(192 * 256, 0);
    const SmssmPixelArea wide{256, 1, pixels.data()};
    const SmssmPixelArea one{1, 1, pixels.data()};
    const SmssmPixelArea two{2, 1, pixels.data()};
    SmssmEncoding tooWide;
    tooWide.minimumCoding = 4;
    SmssmEncoding full;
    full.differenceFlag = 0;
    ByteBuffer member;
    EXPECT_EQ(EncodeSmssmFullPicture(wide, {}, member), ResultUnknownFormat);
    EXPECT_EQ(EncodeSmssmFullPicture(one, tooWide, member), ResultUnknownFormat);
    EXPECT_EQ(EncodeSmssmDifferencePicture(one, two, {}, member), ResultUnknownFormat);
    EXPECT_EQ(EncodeSmssmDifferencePicture(one, one, full, member), ResultUnknownFormat);
    EXPECT_EQ(member.size(), 0u);
}

TEST(SmssmEncoder, AFailedAllocationIsNoMemory) {
    const SmssmPixels pixels = testing::MakePhotoLikePixels(4, 4, 7);
    testing::SweepCounts counts = testing::SweepFaults(
        {testing::AllocationFails}, [] {},
        [&](const testing::FailurePoint& point) {
            ByteBuffer member;
            Result result = EncodeSmssmFullPicture({4, 4, pixels.bytes.data()}, {}, member);
            EXPECT_EQ(result, testing::StopFault() ? ResultNoMemory : ResultOk)
                << testing::Describe(point);
        });
    EXPECT_EQ(counts.total, 1u); // the output, had once at its largest
    EXPECT_EQ(platform::faults::LiveBlocks(), 0);
}

} // namespace
} // namespace quorlend
