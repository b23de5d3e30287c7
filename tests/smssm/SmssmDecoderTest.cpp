// The block decoder against the format's worked example, its residual
// fields, its flag rules, and the literal decoder on random streams; and its
// bounds: a short stream is refused, a short pixel area is filled only as far
// as it reaches. Every test runs on every decoder path the processor has.
#include "smssm/SmssmBlockDecoder.h"
#include "smssm/SmssmDecoderPath.h"
#include "tests/smssm/SmssmOracle.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/SmssmWorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>

namespace quorlend {
namespace {

using testing::Bytes;
using testing::ByteWriter;

// Decodes a whole member (header first) into pixels with the module's decoder.
Result Decode(const Bytes& member, Bytes& pixels, uint32_t pixelLength) {
    const SmssmPictureHeader header = ReadSmssmPictureHeader(member.data());
    return DecodeSmssmBlocks(header, member.data() + 8, uint32_t(member.size() - 8), pixels.data(),
                             pixelLength);
}
Result Decode(const Bytes& member, Bytes& pixels) {
    return Decode(member, pixels, uint32_t(pixels.size()));
}

SmssmDecoderPath PathOf(SmssmDecoderPath path) {
    return path;
}
template <class Case> SmssmDecoderPath PathOf(const std::tuple<SmssmDecoderPath, Case>& param) {
    return std::get<0>(param);
}

// A test on one decoder path: DecodeSmssmBlocks runs it for the test's
// duration. Skipped when the processor cannot run it.
template <class Param> class OnDecoderPath : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        const SmssmDecoderPath path = PathOf(this->GetParam());
        if (!UseSmssmDecoderPath(path))
            GTEST_SKIP() << "the processor cannot run the " << SmssmDecoderPathName(path)
                         << " decoder path";
    }
    void TearDown() override { UseSmssmDecoderPath(PreferredSmssmDecoderPath()); }
};

const auto EveryPath = ::testing::ValuesIn(AllSmssmDecoderPaths);
std::string PathName(const ::testing::TestParamInfo<SmssmDecoderPath>& info) {
    return SmssmDecoderPathName(info.param);
}
// "<case>_<path>" for the tables of cases.
template <class Case>
std::string
CaseOnPathName(const ::testing::TestParamInfo<std::tuple<SmssmDecoderPath, Case>>& info) {
    return std::string(std::get<1>(info.param).name) + "_" +
           SmssmDecoderPathName(std::get<0>(info.param));
}

class SmssmDecoder : public OnDecoderPath<SmssmDecoderPath> {};
INSTANTIATE_TEST_SUITE_P(Paths, SmssmDecoder, EveryPath, PathName);

TEST_P(SmssmDecoder, WorkedExampleAndTheDifferenceOnTopOfIt) {
    const Bytes member = testing::SmssmWorkedExampleMember();
    ASSERT_EQ(member.size(), 108u);
    const auto& expected = testing::SmssmWorkedExampleComponent0;
    Bytes pixels(192, 0x5A);
    ASSERT_EQ(Decode(member, pixels), ResultOk);
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t* p = &pixels[(r * 8 + x) * 3];
            EXPECT_EQ(p[0], expected[r][x]) << "row " << r << " column " << x;
            EXPECT_EQ(p[1], 64);
            EXPECT_EQ(p[2], 128);
        }

    ByteWriter diff;
    diff.U8(0).U8(1).Le16(8).Le16(8).U8(1).U8(1); // difference picture, one block
    diff.U8(0x00).U8(0x80).U8(0x81).U8(0x7F).Fill(48, 0);
    ASSERT_EQ(Decode(diff.bytes(), pixels), ResultOk);
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t* p = &pixels[(r * 8 + x) * 3];
            EXPECT_EQ(p[0], expected[r][x]);
            EXPECT_EQ(p[1], 65);
            EXPECT_EQ(p[2], 127);
        }
}

// Residuals come back as value - predecessor's value from a one-block
// picture whose component 0 holds the field and whose seed is 0.
struct FieldCase {
    const char* name;
    uint8_t coding;
    Bytes fieldStart; // the rest of the field is zero
    std::vector<int> firstResiduals;
};

class SmssmResidualFields : public OnDecoderPath<std::tuple<SmssmDecoderPath, FieldCase>> {};

TEST_P(SmssmResidualFields, ReadAsTheFormatSays) {
    const FieldCase& c = std::get<1>(GetParam());
    ByteWriter w;
    w.U8(0).U8(0).Le16(8).Le16(8).U8(1).U8(1).U8(uint8_t(c.coding << 4));
    w.U8(0).U8(0).U8(0);
    Bytes field = c.fieldStart;
    field.resize(16 * (c.coding + 1), 0);
    w.Bytes(field).Fill(32, 0);
    Bytes pixels(192, 0);
    ASSERT_EQ(Decode(w.bytes(), pixels), ResultOk);
    for (size_t k = 0; k < c.firstResiduals.size(); ++k) {
        const int p = testing::SmssmPredecessor(uint32_t(k));
        const int before = p < 0 ? 0 : pixels[size_t(p) * 3];
        EXPECT_EQ(int8_t(uint8_t(pixels[k * 3] - before)), c.firstResiduals[k]) << "residual " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SmssmResidualFields,
    ::testing::Combine(
        EveryPath,
        ::testing::Values(FieldCase{"Residual2_1B", 0, {0x1B}, {0, 1, -2, -1}},
                          FieldCase{"Residual4_8F", 1, {0x8F}, {-8, -1}},
                          FieldCase{"Residual4_7A", 1, {0x7A}, {7, -6}},
                          FieldCase{"Residual6_C5_3F_80", 2, {0xC5, 0x3F, 0x80}, {5, -1, 0, -14}},
                          FieldCase{"Residual8_7F_80", 3, {0x7F, 0x80, 0xFF}, {127, -128, -1}})),
    CaseOnPathName<FieldCase>);

// Flags: only the whole byte 128 is empty; bits 7-6 of other flags are
// ignored. Each case is a block with that flag followed by a Residual8 block:
// the second block's record must start right after the first one's.
struct FlagCase {
    const char* name;
    uint8_t flag;
    uint32_t recordSize;
};

class SmssmBlockFlags : public OnDecoderPath<std::tuple<SmssmDecoderPath, FlagCase>> {};

TEST_P(SmssmBlockFlags, TakeTheirRecordSizeAndDecodeAsTheLiteralDecoder) {
    const FlagCase& c = std::get<1>(GetParam());
    std::mt19937 random(c.flag);
    ByteWriter w;
    w.U8(0).U8(0).Le16(16).Le16(8).U8(2).U8(1).U8(c.flag).U8(0x3F);
    for (uint32_t i = 0; i < c.recordSize + 195; ++i)
        w.U8(uint8_t(random()));
    const Bytes member = w.bytes();

    uint32_t needed = 0;
    const SmssmPictureHeader header = ReadSmssmPictureHeader(member.data());
    ASSERT_EQ(
        MeasureSmssmBlockStream(header, member.data() + 8, uint32_t(member.size() - 8), needed),
        ResultOk);
    EXPECT_EQ(needed, 2 + c.recordSize + 195);

    Bytes pixels(384, 0x77);
    Bytes expected = pixels;
    ASSERT_TRUE(testing::OracleDecodeSmssm(member, expected));
    ASSERT_EQ(Decode(member, pixels), ResultOk);
    EXPECT_EQ(pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, SmssmBlockFlags,
    ::testing::Combine(EveryPath,
                       ::testing::Values(FlagCase{"Flag80", 0x80, 0}, FlagCase{"Flag00", 0x00, 51},
                                         FlagCase{"Flag40", 0x40, 51}, FlagCase{"FlagC0", 0xC0, 51},
                                         FlagCase{"Flag81", 0x81, 67}, FlagCase{"Flag82", 0x82, 83},
                                         FlagCase{"Flag83", 0x83, 99}, FlagCase{"Flag30", 0x30, 99},
                                         FlagCase{"Flag3F", 0x3F, 195},
                                         FlagCase{"FlagFF", 0xFF, 195},
                                         FlagCase{"Flag15", 0x15, 99})),
    CaseOnPathName<FlagCase>);

TEST_P(SmssmDecoder, FlagsWithOtherTopBitsDecodeAlike) {
    std::mt19937 random(7);
    Bytes record(51);
    for (uint8_t& b : record)
        b = uint8_t(random());
    Bytes reference;
    for (uint8_t flag : {0x00, 0x40, 0xC0}) {
        ByteWriter w;
        w.U8(0).U8(0).Le16(8).Le16(8).U8(1).U8(1).U8(flag).Bytes(record);
        Bytes pixels(192, 0);
        ASSERT_EQ(Decode(w.bytes(), pixels), ResultOk);
        if (reference.empty())
            reference = pixels;
        EXPECT_EQ(pixels, reference) << "flag " << int(flag);
    }
}

TEST_P(SmssmDecoder, EmptyBlockIsBlackInAFullPictureAndUnchangedInADifference) {
    // Three blocks across: coded, empty, coded. The second coded record
    // follows the first directly.
    std::mt19937 random(3);
    ByteWriter body;
    body.U8(0x00).U8(0x80).U8(0x00);
    for (int i = 0; i < 2 * 51; ++i)
        body.U8(uint8_t(random()));
    for (uint8_t differenceFlag : {0, 1}) {
        ByteWriter w;
        w.U8(0).U8(differenceFlag).Le16(24).Le16(8).U8(3).U8(1).Bytes(body.bytes());
        Bytes pixels(576, 0xA5);
        Bytes expected = pixels;
        ASSERT_TRUE(testing::OracleDecodeSmssm(w.bytes(), expected));
        ASSERT_EQ(Decode(w.bytes(), pixels), ResultOk);
        EXPECT_EQ(pixels, expected);
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t i = 24; i < 48; ++i)
                ASSERT_EQ(pixels[r * 72 + i], differenceFlag ? 0xA5 : 0x00);
    }
}

// One block whose component 0 has seed `seed` and residual `rootResidual`
// at root (3,3), all else 0, decoded onto pixels holding `before`.
struct CellCase {
    const char* name;
    uint8_t differenceFlag;
    uint8_t before;
    uint8_t seed;
    uint8_t rootResidual;
    uint8_t atRoot;    // byte of cell (3,3) afterwards
    uint8_t elsewhere; // byte of every cell outside the root's quadrant
};

class SmssmCellValues : public OnDecoderPath<std::tuple<SmssmDecoderPath, CellCase>> {};

TEST_P(SmssmCellValues, WrapModulo256) {
    const CellCase& c = std::get<1>(GetParam());
    ByteWriter w;
    w.U8(0).U8(c.differenceFlag).Le16(8).Le16(8).U8(1).U8(1).U8(0x30);
    w.U8(c.seed).U8(0x80).U8(0x80);
    Bytes component0(64, 0);
    component0[27] = c.rootResidual;
    w.Bytes(component0).Fill(32, 0);
    Bytes pixels(192, c.before);
    ASSERT_EQ(Decode(w.bytes(), pixels), ResultOk);
    EXPECT_EQ(pixels[27 * 3], c.atRoot);
    EXPECT_EQ(pixels[0], c.atRoot) << "a root's residual shifts its quadrant";
    for (uint32_t cell : {7u, 32u, 36u, 63u})
        EXPECT_EQ(pixels[cell * 3], c.elsewhere) << "cell " << cell;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmssmCellValues,
    ::testing::Combine(
        EveryPath, ::testing::Values(CellCase{"ZeroResidualsGiveTheSeed", 0, 9, 77, 0, 77, 77},
                                     CellCase{"SeedPlusRootResidualWraps", 0, 9, 250, 10, 4, 250},
                                     CellCase{"DifferenceOfZero", 1, 100, 0, 0, 228, 228},
                                     CellCase{"DifferenceOf255", 1, 100, 255, 0, 227, 227},
                                     CellCase{"DifferenceOf128", 1, 100, 128, 0, 100, 100},
                                     CellCase{"DifferenceFlag2", 2, 100, 129, 0, 101, 101},
                                     CellCase{"DifferenceFlag255", 255, 100, 127, 2, 101, 99})),
    CaseOnPathName<CellCase>);

TEST_P(SmssmDecoder, BlocksLandWhereTheGridPutsThem) {
    // 2 x 2 blocks, each a flat Residual2 block whose component 0 is its
    // block number + 1: rows are 48 bytes apart, block (1,0) starts at byte
    // 24 and block (0,1) at byte 384 of a 768-byte area.
    ByteWriter w;
    w.U8(0).U8(0).Le16(16).Le16(16).U8(2).U8(2).Fill(4, 0x00);
    for (uint8_t block = 1; block <= 4; ++block)
        w.U8(block).U8(0).U8(0).Fill(48, 0);
    Bytes pixels(768 + 8, 0xEE);
    ASSERT_EQ(Decode(w.bytes(), pixels, 768), ResultOk);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[21], 1); // pixel 7 of row 0
    EXPECT_EQ(pixels[24], 2);
    EXPECT_EQ(pixels[48], 1);  // row 1 of block (0,0)
    EXPECT_EQ(pixels[383], 0); // component 2 of the last pixel of block (1,0)
    EXPECT_EQ(pixels[381], 2);
    EXPECT_EQ(pixels[384], 3);
    EXPECT_EQ(pixels[384 + 24], 4);
    EXPECT_EQ(pixels[765], 4);
    EXPECT_EQ(pixels[768], 0xEE);
}

// Random pictures of random grids, full and difference, against the
// literal decoder.
TEST_P(SmssmDecoder, MatchesTheLiteralDecoderOnRandomStreams) {
    std::mt19937 random(20261220);
    for (int round = 0; round < 300; ++round) {
        const uint32_t nx = 1 + random() % 5;
        const uint32_t ny = 1 + random() % 4;
        const uint8_t differenceFlag = round % 3 == 0 ? 0 : uint8_t(random());
        ByteWriter w;
        w.U8(uint8_t(random())).U8(differenceFlag).Le16(uint16_t(8 * nx)).Le16(uint16_t(8 * ny));
        w.U8(uint8_t(nx)).U8(uint8_t(ny));
        uint32_t records = 0;
        for (uint32_t i = 0; i < nx * ny; ++i) {
            const uint8_t flag = random() % 5 == 0 ? 0x80 : uint8_t(random());
            w.U8(flag);
            records += SmssmBlockRecordSize(flag);
        }
        for (uint32_t i = 0; i < records; ++i)
            w.U8(uint8_t(random()));
        Bytes pixels(192 * nx * ny);
        for (uint8_t& b : pixels)
            b = uint8_t(random());
        Bytes expected = pixels;
        ASSERT_TRUE(testing::OracleDecodeSmssm(w.bytes(), expected));
        ASSERT_EQ(Decode(w.bytes(), pixels), ResultOk);
        ASSERT_EQ(pixels, expected) << "round " << round;
    }
}

// A picture of 3 x 2 blocks with every kind of flag, for the bound sweeps.
Bytes MixedPicture(uint8_t differenceFlag) {
    std::mt19937 random(11);
    const uint8_t flags[6] = {0x3F, 0x80, 0x15, 0x2A, 0x00, 0x80};
    ByteWriter w;
    w.U8(0).U8(differenceFlag).Le16(24).Le16(16).U8(3).U8(2);
    uint32_t records = 0;
    for (uint8_t flag : flags) {
        w.U8(flag);
        records += SmssmBlockRecordSize(flag);
    }
    for (uint32_t i = 0; i < records; ++i)
        w.U8(uint8_t(random()));
    return w.bytes();
}

TEST_P(SmssmDecoder, RefusesEveryTruncatedStreamWithoutTouchingThePixels) {
    for (uint8_t differenceFlag : {0, 1}) {
        const Bytes member = MixedPicture(differenceFlag);
        for (size_t length = 8; length < member.size(); ++length) {
            Bytes cut(member.begin(), member.begin() + long(length));
            Bytes pixels(1152, 0x3C);
            ASSERT_EQ(Decode(cut, pixels), ResultUnknownFormat) << "length " << length;
            ASSERT_EQ(pixels, Bytes(1152, 0x3C)) << "length " << length;
        }
        // Bytes after the last record are not read.
        Bytes longer = member;
        longer.insert(longer.end(), 40, 0xEE);
        Bytes pixels(1152, 0x3C);
        Bytes expected = pixels;
        ASSERT_TRUE(testing::OracleDecodeSmssm(member, expected));
        ASSERT_EQ(Decode(longer, pixels), ResultOk);
        EXPECT_EQ(pixels, expected);
    }
}

TEST_P(SmssmDecoder, FillsAShortPixelAreaOnlyAsFarAsItReaches) {
    constexpr uint32_t guard = 64;
    for (uint8_t differenceFlag : {0, 1}) {
        const Bytes member = MixedPicture(differenceFlag);
        Bytes whole(1152, 0x42);
        ASSERT_TRUE(testing::OracleDecodeSmssm(member, whole));
        for (uint32_t cap = 0; cap <= 1152; ++cap) {
            Bytes pixels(cap + guard, 0x42);
            ASSERT_EQ(Decode(member, pixels, cap), ResultOk);
            for (uint32_t i = 0; i < cap; ++i)
                ASSERT_EQ(pixels[i], whole[i]) << "cap " << cap << " byte " << i;
            for (uint32_t i = cap; i < cap + guard; ++i)
                ASSERT_EQ(pixels[i], 0x42) << "cap " << cap << " wrote byte " << i;
        }
    }
}

TEST_P(SmssmDecoder, GridOfZeroAcrossOrDownLeavesThePixelsAlone) {
    for (auto grid : {std::pair<uint8_t, uint8_t>{0, 5}, {5, 0}, {0, 0}}) {
        ByteWriter w;
        w.U8(0).U8(0).Le16(40).Le16(40).U8(grid.first).U8(grid.second);
        Bytes pixels(256, 0x99);
        ASSERT_EQ(Decode(w.bytes(), pixels), ResultOk);
        EXPECT_EQ(pixels, Bytes(256, 0x99));
    }
}

// The encoder and the decoder agree on pictures with every coding.
TEST_P(SmssmDecoder, DecodesWhatTheEncoderMadeFromRealPixels) {
    const testing::SmssmPixels photo = testing::MakePhotoLikePixels(6, 5, 42);
    testing::SmssmPixels withBlack = photo;
    for (uint32_t row = 8; row < 16; ++row)
        for (uint32_t x = 16; x < 24; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                withBlack.at(x, row, c) = 0;
    for (uint8_t minimum = 0; minimum < 4; ++minimum) {
        testing::SmssmEncodeOptions options;
        options.minimumCoding = minimum;
        const Bytes member = testing::EncodeSmssmFullPicture(withBlack, options);
        Bytes pixels(withBlack.bytes.size(), 0xFF);
        ASSERT_EQ(Decode(member, pixels), ResultOk);
        EXPECT_EQ(pixels, withBlack.bytes) << "minimum coding " << int(minimum);
    }
    const testing::SmssmPixels changed = testing::MakeChangedPixels(photo, 5);
    Bytes pixels = photo.bytes;
    ASSERT_EQ(Decode(testing::EncodeSmssmDifferencePicture(photo, changed), pixels), ResultOk);
    EXPECT_EQ(pixels, changed.bytes);
}

// A picture of nx x ny blocks with the given flags and random records.
Bytes PictureWithFlags(uint32_t nx, uint32_t ny, uint8_t differenceFlag,
                       const std::vector<uint8_t>& flags, std::mt19937& random) {
    ByteWriter w;
    w.U8(0).U8(differenceFlag).Le16(uint16_t(8 * nx)).Le16(uint16_t(8 * ny));
    w.U8(uint8_t(nx)).U8(uint8_t(ny));
    uint32_t records = 0;
    for (uint8_t flag : flags) {
        w.U8(flag);
        records += SmssmBlockRecordSize(flag);
    }
    for (uint32_t i = 0; i < records; ++i)
        w.U8(uint8_t(random()));
    return w.bytes();
}

// The same member decoded by the plain path, onto the same pixels.
Bytes DecodedByThePlainPath(const Bytes& member, const Bytes& before, uint32_t pixelLength) {
    const SmssmDecoderPath path = ActiveSmssmDecoderPath();
    Bytes pixels = before;
    EXPECT_TRUE(UseSmssmDecoderPath(SmssmDecoderPath::Scalar));
    EXPECT_EQ(Decode(member, pixels, pixelLength), ResultOk);
    EXPECT_TRUE(UseSmssmDecoderPath(path));
    return pixels;
}

// Flags 0 to 63 in an 8 x 8 grid: every coding of every component next to
// every other, full and difference, on random pixels.
TEST_P(SmssmDecoder, EveryCodingCombinationMatchesThePlainPathAndTheLiteralDecoder) {
    std::vector<uint8_t> flags(64);
    for (uint32_t k = 0; k < 64; ++k)
        flags[k] = uint8_t(k);
    std::mt19937 random(64);
    for (uint8_t differenceFlag : {0, 1}) {
        const Bytes member = PictureWithFlags(8, 8, differenceFlag, flags, random);
        Bytes pixels(192 * 64);
        for (uint8_t& b : pixels)
            b = uint8_t(random());
        Bytes expected = pixels;
        ASSERT_TRUE(testing::OracleDecodeSmssm(member, expected));
        const Bytes plain = DecodedByThePlainPath(member, pixels, uint32_t(pixels.size()));
        ASSERT_EQ(Decode(member, pixels), ResultOk);
        EXPECT_EQ(pixels, expected) << "difference flag " << int(differenceFlag);
        EXPECT_EQ(pixels, plain) << "difference flag " << int(differenceFlag);
    }
}

// Grids as wide and as tall as the header allows, and odd ones, each into a
// pixel area of exactly its size (so that AddressSanitizer sees the first
// byte beyond) and into areas cut inside the last block row, the last block
// and the last row of bytes.
struct GridCase {
    const char* name;
    uint32_t nx;
    uint32_t ny;
};

class SmssmGridEdges : public OnDecoderPath<std::tuple<SmssmDecoderPath, GridCase>> {};

TEST_P(SmssmGridEdges, BlocksAtTheEdgesMatchTheLiteralDecoderAndStayInTheArea) {
    const GridCase& g = std::get<1>(GetParam());
    std::mt19937 random(g.nx * 256 + g.ny);
    const uint32_t area = 192 * g.nx * g.ny;
    const uint32_t rowBytes = 24 * g.nx;
    for (uint8_t differenceFlag : {0, 1}) {
        std::vector<uint8_t> flags(g.nx * g.ny);
        for (uint8_t& flag : flags)
            flag = random() % 6 == 0 ? 0x80 : uint8_t(random());
        const Bytes member = PictureWithFlags(g.nx, g.ny, differenceFlag, flags, random);
        Bytes before(area);
        for (uint8_t& b : before)
            b = uint8_t(random());
        Bytes whole = before;
        ASSERT_TRUE(testing::OracleDecodeSmssm(member, whole));

        Bytes exact = before;
        ASSERT_EQ(Decode(member, exact), ResultOk);
        ASSERT_EQ(exact, whole) << "difference flag " << int(differenceFlag);

        for (uint32_t cut : {1u, 8u, 24u, 25u, rowBytes, rowBytes + 1, 7 * rowBytes + 5}) {
            if (cut >= area)
                continue;
            const uint32_t cap = area - cut;
            Bytes pixels(cap); // exactly cap bytes
            std::copy(before.begin(), before.begin() + cap, pixels.begin());
            ASSERT_EQ(Decode(member, pixels, cap), ResultOk);
            ASSERT_TRUE(std::equal(pixels.begin(), pixels.end(), whole.begin()))
                << "difference flag " << int(differenceFlag) << ", area cut by " << cut;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, SmssmGridEdges,
                         ::testing::Combine(EveryPath,
                                            ::testing::Values(GridCase{"Row255", 255, 1},
                                                              GridCase{"Column255", 1, 255},
                                                              GridCase{"Wide255x2", 255, 2},
                                                              GridCase{"Odd17x5", 17, 5})),
                         CaseOnPathName<GridCase>);

TEST(SmssmDecoderPaths, TheDecoderStartsOnTheBestPathTheProcessorRuns) {
    const SmssmDecoderPath preferred = PreferredSmssmDecoderPath();
    EXPECT_TRUE(ProcessorRunsSmssmDecoderPath(SmssmDecoderPath::Scalar));
    EXPECT_TRUE(ProcessorRunsSmssmDecoderPath(preferred));
    for (SmssmDecoderPath path : AllSmssmDecoderPaths) {
        if (path > preferred) {
            EXPECT_FALSE(ProcessorRunsSmssmDecoderPath(path))
                << SmssmDecoderPathName(path) << " is faster than "
                << SmssmDecoderPathName(preferred);
        }
    }
    EXPECT_EQ(ActiveSmssmDecoderPath(), preferred);
}

#if defined(__i386__)
// A 32-bit host may call the module with the stack aligned to 4 bytes only;
// code that keeps 16-byte values on the stack must realign it first.
struct DecodeCall {
    const Bytes* member;
    Bytes* pixels;
    Result result;
};
void DecodeFromThunk(void* context) {
    DecodeCall& call = *static_cast<DecodeCall*>(context);
    call.result = Decode(*call.member, *call.pixels);
}
// Calls fn(context) with the stack pointer `offset` (0, 4, 8 or 12) bytes
// past a 16-byte boundary at the call instruction.
void CallWithStackOffset(void (*fn)(void*), void* context, uint32_t offset) {
    uint32_t adjust = (12 - offset) & 15;
    __asm__ volatile("mov %%esp, %%esi\n\t"
                     "and $-16, %%esp\n\t"
                     "sub %%ecx, %%esp\n\t"
                     "push %%eax\n\t"
                     "call *%%edx\n\t"
                     "mov %%esi, %%esp"
                     : "+a"(context), "+c"(adjust), "+d"(fn)
                     :
                     : "esi", "memory", "cc");
}

TEST_P(SmssmDecoder, DecodesWithTheStackAlignedToFourBytes) {
    std::mt19937 random(4);
    std::vector<uint8_t> flags(12);
    for (uint8_t& flag : flags)
        flag = uint8_t(random());
    for (uint8_t differenceFlag : {0, 1}) {
        const Bytes member = PictureWithFlags(4, 3, differenceFlag, flags, random);
        Bytes expected(192 * 12, 0x11);
        ASSERT_TRUE(testing::OracleDecodeSmssm(member, expected));
        for (uint32_t offset : {0u, 4u, 8u, 12u}) {
            Bytes pixels(192 * 12, 0x11);
            DecodeCall call{&member, &pixels, ResultReadError};
            CallWithStackOffset(&DecodeFromThunk, &call, offset);
            ASSERT_EQ(call.result, ResultOk) << "stack offset " << offset;
            EXPECT_EQ(pixels, expected) << "stack offset " << offset;
        }
    }
}
#endif

} // namespace
} // namespace quorlend
