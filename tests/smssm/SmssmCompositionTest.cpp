// Composition of a picture with its chain of base pictures, straight on an
// entry table and an open file (the chain resolved from the table, then
// composed): the order over the chain, the BMP header,
// the refused chains and members, and the bounds of the output block.
#include "common/ArchiveFile.h"
#include "common/ByteOrder.h"
#include "formats/Smssm.h"
#include "platform/FaultHooks.h"
#include "tests/smssm/SmssmOracle.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace quorlend {
namespace {

using testing::Bytes;
using testing::ByteWriter;
namespace faults = platform::faults;

// The guard follows the block in the same allocation. Its byte differs from the usual fill of
// 0xAA, so a stray write shows unless it happens to write 0xD7.
constexpr uint32_t Guard = 64;
constexpr uint8_t GuardByte = 0xD7;

// Members laid one after another in a file, and the entries that point at
// them; entries can be edited before composing.
class MemberFile {
public:
    // Returns the member's position.
    uint32_t Add(const Bytes& member) {
        // Taken before the append, so it is the offset of the member's first byte.
        uint32_t position = uint32_t(bytes_.size());
        bytes_.insert(bytes_.end(), member.begin(), member.end());
        return position;
    }
    // The base index and filesize are stored unchecked, so a base may name an entry added later or
    // none at all. The returned reference holds only until the next call, because push_back may
    // move the vector.
    ArchiveEntry& Entry(const Bytes& member, int32_t baseIndex, uint32_t filesize) {
        uint32_t position = Add(member);
        entries.push_back({MakeMemberRecord(position, uint32_t(member.size()), filesize)});
        bases.push_back(baseIndex);
        return entries.back();
    }
    // Call this after the last member is added, since the file gets the bytes collected so far.
    // The entries and bases can still be edited afterwards, as they are handed over anew at each
    // composition.
    void Open() {
        path_ = dir_.Write("members.bin", bytes_);
        ASSERT_EQ(file.Open(path_.c_str()), ResultOk);
    }
    // Composes into a block of bmpLength bytes followed by a guard.
    Result Compose(uint32_t index, uint32_t bmpLength, Bytes& block, uint8_t fill = 0xAA) {
        // The fill is what a test sees wherever the composition wrote nothing: a refused picture
        // must leave it whole, and cleared bytes must differ from it.
        block.assign(bmpLength + Guard, fill);
        std::fill(block.begin() + bmpLength, block.end(), GuardByte);
        Result result = ComposeSmssmEntry(block.data(), bmpLength, index, entries.data(),
                                          bases.data(), uint32_t(entries.size()), file);
        for (uint32_t i = bmpLength; i < bmpLength + Guard; ++i)
            EXPECT_EQ(block[i], GuardByte) << "wrote past the block at " << i;
        // Drops the guard once it is checked, so that callers compare the block alone.
        block.resize(bmpLength);
        return result;
    }
    std::vector<ArchiveEntry> entries;
    std::vector<int32_t> bases; // one per entry
    ArchiveFile file;

private:
    testing::TempDir dir_;
    std::string path_;
    Bytes bytes_;
};

// The block must hold at least the 54 header bytes, or the range would start past its end.
Bytes PixelsOf(const Bytes& bmp) {
    return Bytes(bmp.begin() + 54, bmp.end());
}

// The file size is a parameter rather than bmp.size(), because the header repeats the entry's
// recorded size even where the block has another length.
void ExpectBmpHeader(const Bytes& bmp, uint32_t fileSize, uint32_t width, uint32_t height) {
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(LoadLe32(&bmp[2]), fileSize);
    EXPECT_EQ(LoadLe32(&bmp[6]), 0u); // both reserved words
    EXPECT_EQ(LoadLe32(&bmp[10]), 54u);
    EXPECT_EQ(LoadLe32(&bmp[14]), 40u);
    EXPECT_EQ(LoadLe32(&bmp[18]), width);
    EXPECT_EQ(LoadLe32(&bmp[22]), height);
    EXPECT_EQ(LoadLe16(&bmp[26]), 1u);
    EXPECT_EQ(LoadLe16(&bmp[28]), 24u);
    // Six fields of four bytes, at 30 to 50: compression, image size, both resolutions and both
    // colour counts.
    for (uint32_t at = 30; at < 54; at += 4)
        EXPECT_EQ(LoadLe32(&bmp[at]), 0u) << "field at " << at;
}

TEST(SmssmComposition, FullPictureIsReadOnceAndGetsItsOwnHeader) {
    const testing::SmssmPixels photo = testing::MakePhotoLikePixels(2, 2, 1);
    // bfSize is the entry's filesize as recorded, and biWidth/biHeight the
    // member's own fields, whatever the block grid says.
    const Bytes member = testing::EncodeSmssmFullPicture(photo, {}, {0, 640, 480});
    MemberFile f;
    // The recorded 4242 is deliberately not the block's length. That is 54 + 768 = 822, from 2 x 2
    // blocks of 8 x 8 pixels with three bytes each.
    f.Entry(member, -1, 4242);
    f.Open();
    Bytes bmp;
    // Starts the counts at zero, so that opening the file is not counted.
    faults::Disarm();
    ASSERT_EQ(f.Compose(0, 54 + 768, bmp), ResultOk);
    EXPECT_EQ(faults::Calls(faults::Operation::Seek), 1u);
    EXPECT_EQ(faults::Calls(faults::Operation::Read), 1u);
    ExpectBmpHeader(bmp, 4242, 640, 480);
    EXPECT_EQ(PixelsOf(bmp), photo.bytes);
}

// Requested R on A on F, listed in the table as R, A, F. Each level has its
// own header fields; the one that stays is R's.
struct Chain {
    testing::SmssmPixels full, middle, top;
    MemberFile file;
};

// Sizes and file sizes differ at each level (24 x 16 with 1206, 23 x 15 with 999, 22 x 14 with
// 777), so a header left over from a base is noticed. The grid of 3 x 2 blocks gives 6 * 192 =
// 1152 pixel bytes.
void MakeChain(Chain& c) {
    c.full = testing::MakePhotoLikePixels(3, 2, 10);
    c.middle = testing::MakeChangedPixels(c.full, 11);
    c.top = testing::MakeChangedPixels(c.middle, 12);
    // Its first header field is 9 where A has 1, and both must decode as differences.
    c.file.Entry(testing::EncodeSmssmDifferencePicture(c.middle, c.top, {}, {9, 24, 16}), 1,
                 54 + 1152);
    c.file.Entry(testing::EncodeSmssmDifferencePicture(c.full, c.middle, {}, {1, 23, 15}), 2, 999);
    c.file.Entry(testing::EncodeSmssmFullPicture(c.full, {}, {0, 22, 14}), -1, 777);
    c.file.Open();
}

TEST(SmssmComposition, ChainDecodesFromItsFullPictureUpIntoOneBlock) {
    Chain c;
    MakeChain(c);
    Bytes bmp;
    faults::Disarm();
    ASSERT_EQ(c.file.Compose(0, 54 + 1152, bmp), ResultOk);
    EXPECT_EQ(faults::Calls(faults::Operation::Read), 3u);
    ExpectBmpHeader(bmp, 54 + 1152, 24, 16);
    EXPECT_EQ(PixelsOf(bmp), c.top.bytes);

    // Starting in the middle of the chain, A must come out with its own header and no trace of R,
    // although the block is longer than its recorded 999 bytes.
    ASSERT_EQ(c.file.Compose(1, 54 + 1152, bmp), ResultOk);
    ExpectBmpHeader(bmp, 999, 23, 15);
    EXPECT_EQ(PixelsOf(bmp), c.middle.bytes);
}

TEST(SmssmComposition, UnreadableBaseStopsTheChainBeforeTheMember) {
    struct Case {
        const char* name;
        uint32_t position; // of the middle picture
        uint32_t compsize;
    };
    for (const Case& k : {Case{"position past the end", 1u << 20, 100},
                          Case{"stored bytes run past the end", 0, 1u << 20}}) {
        Chain c;
        MakeChain(c);
        // Only the table is changed; the file on disk stays intact. In both cases the seek goes
        // through and it is the read that comes up short.
        c.file.entries[1].info.position = k.position;
        c.file.entries[1].info.compsize = k.compsize;
        Bytes bmp;
        faults::Disarm();
        EXPECT_EQ(c.file.Compose(0, 54 + 1152, bmp), ResultReadError) << k.name;
        // The full picture and the failed base; the member itself is not read.
        EXPECT_EQ(faults::Calls(faults::Operation::Read), 2u) << k.name;
        EXPECT_EQ(faults::LiveBlocks(), 0);
    }
}

TEST(SmssmComposition, MemberRunningPastTheEndOfTheFileIsAReadError) {
    MemberFile f;
    const Bytes member = testing::EncodeSmssmFullPicture(testing::MakePhotoLikePixels(1, 1, 2));
    // The member is the last in the file, so one byte more than its size is enough to make the
    // read fall short.
    f.Entry(member, -1, 54 + 192).info.compsize = uint32_t(member.size() + 1);
    f.Open();
    Bytes bmp;
    EXPECT_EQ(f.Compose(0, 54 + 192, bmp), ResultReadError);
    EXPECT_EQ(faults::LiveBlocks(), 0);
}

TEST(SmssmComposition, EveryFailedAllocationSeekAndReadGivesItsCode) {
    Chain c;
    MakeChain(c);
    const int32_t blocksBefore = faults::LiveBlocks();
    const std::vector<testing::FaultKind> kinds = {testing::AllocationFails, testing::SeekFails,
                                                   testing::ReadFails, testing::ReadCutShort};
    // The sweep moves the fault from one call to the next for each kind. A run in which it no
    // longer fires has passed the last such call and must succeed, and failed and successful runs
    // alike must release their blocks.
    const testing::SweepCounts counts = testing::SweepFaults(
        kinds, [] {},
        [&](const testing::FailurePoint& point) {
            Bytes bmp;
            const Result result = c.file.Compose(0, 54 + 1152, bmp);
            // Stops the fault straight after the composition and tells whether it struck, which
            // decides the result to expect.
            const bool fired = testing::StopFault();
            EXPECT_EQ(faults::LiveBlocks(), blocksBefore);
            if (!fired) {
                EXPECT_EQ(result, ResultOk);
                return;
            }
            EXPECT_EQ(result, testing::CodeOf(point.operation)) << testing::Describe(point);
        });
    // The chain array and three scratch buffers; three seeks and reads.
    EXPECT_EQ(counts.perKind, (std::vector<uint32_t>{4, 3, 3, 3}));
}

// Element i of baseIndices is the base of entry i, with -1 for none; requested is the entry to
// compose.
struct BadChain {
    const char* name;
    std::vector<int32_t> baseIndices;
    uint32_t requested;
};

class SmssmRefusedChains : public ::testing::TestWithParam<BadChain> {};

TEST_P(SmssmRefusedChains, AreRefusedBeforeAnythingIsRead) {
    const BadChain& k = GetParam();
    MemberFile f;
    // Every entry holds the same valid picture, so the refusal can come only from the indices.
    const Bytes member = testing::EncodeSmssmFullPicture(testing::SmssmPixels(1, 1, 5));
    for (int32_t base : k.baseIndices)
        f.Entry(member, base, 54 + 192);
    f.Open();
    Bytes bmp;
    faults::Disarm();
    // The chain is checked before its array is allocated, so a refusal costs no allocation and no
    // read and leaves the caller's block as it was.
    EXPECT_EQ(f.Compose(k.requested, 54 + 192, bmp), ResultUnknownFormat);
    EXPECT_EQ(faults::Calls(faults::Operation::Read), 0u);
    EXPECT_EQ(faults::Calls(faults::Operation::Allocation), 0u);
    EXPECT_EQ(bmp, Bytes(54 + 192, 0xAA));
}

// A loop need not pass through the requested entry: in LoopBelowATail the walk goes 0, 1, 2, 3, 1
// and never returns to 0, so comparing with the start alone would not end it. In OutsideDeeperDown
// it goes 2, 1, 0 and only then meets 7, outside a table of three.
INSTANTIATE_TEST_SUITE_P(Cases, SmssmRefusedChains,
                         ::testing::Values(BadChain{"BaseAtTheEntryCount", {-1, 2}, 1},
                                           BadChain{"BaseFarOutside", {-1, 1000}, 1},
                                           BadChain{"BaseBelowMinusOne", {-1, -2}, 1},
                                           BadChain{"MostNegativeBase", {INT32_MIN}, 0},
                                           BadChain{"OutsideDeeperDown", {7, 0, 1}, 2},
                                           BadChain{"PictureOnItself", {0}, 0},
                                           BadChain{"TwoOnEachOther", {1, 0}, 0},
                                           BadChain{"LoopBelowATail", {1, 2, 3, 1}, 0},
                                           BadChain{"LoopInALargerTable", {-1, -1, 3, 2, -1}, 2},
                                           BadChain{"IndexOutsideTheTable", {-1, -1}, 2}),
                         [](const ::testing::TestParamInfo<BadChain>& info) {
                             return std::string(info.param.name);
                         });

TEST(SmssmComposition, DeepChainIsWalkedWithoutExhaustingTheStack) {
    // Picture 0 is a full picture of component 0 = 0; picture i adds one to
    // component 0 on top of picture i - 1.
    constexpr uint32_t depth = 30000;
    MemberFile f;
    f.Entry(testing::EncodeSmssmFullPicture(testing::SmssmPixels(1, 1, 0)), -1, 54 + 192);
    ByteWriter step;
    // One byte string serves all the steps, since a difference holds only the change and not the
    // value it is added to.
    step.U8(0).U8(1).Le16(8).Le16(8).U8(1).U8(1).U8(0x00).U8(0x81).U8(0x80).U8(0x80).Fill(48, 0);
    for (uint32_t i = 1; i < depth; ++i)
        f.Entry(step.bytes(), int32_t(i - 1), 54 + 192);
    f.Open();
    Bytes bmp;
    ASSERT_EQ(f.Compose(depth - 1, 54 + 192, bmp), ResultOk);
    for (uint32_t p = 0; p < 64; ++p) {
        // The sum wraps at 256 and is not clamped: 29999 = 117 * 256 + 47, so each pixel must hold
        // 47. One skipped or repeated step would change it.
        ASSERT_EQ(bmp[54 + 3 * p], uint8_t(depth - 1));
        ASSERT_EQ(bmp[54 + 3 * p + 1], 0);
    }
}

TEST(SmssmComposition, BlockTooSmallForTheBmpHeaderIsRefused) {
    MemberFile f;
    f.Entry(testing::EncodeSmssmFullPicture(testing::SmssmPixels(1, 1, 5)), -1, 30);
    f.Open();
    for (uint32_t length = 0; length < 54; ++length) {
        Bytes bmp;
        EXPECT_EQ(f.Compose(0, length, bmp), ResultUnknownFormat) << length;
        // Not even part of a header may be written. A length of exactly 54 is accepted, as the
        // next test shows with no pixel bytes.
        EXPECT_EQ(bmp, Bytes(length, 0xAA));
    }
}

TEST(SmssmComposition, PixelAreaLargerThanTheBlockIsCutAtTheBlocksEnd) {
    const testing::SmssmPixels photo = testing::MakePhotoLikePixels(3, 2, 4);
    const testing::SmssmPixels changed = testing::MakeChangedPixels(photo, 5);
    MemberFile f;
    f.Entry(testing::EncodeSmssmFullPicture(photo), -1, 54 + 500);
    f.Entry(testing::EncodeSmssmDifferencePicture(photo, changed), 0, 54 + 500);
    f.Open();
    for (uint32_t index : {0u, 1u}) {
        const Bytes& expected = index ? changed.bytes : photo.bytes;
        // A row of 24 pixels takes 72 bytes and a row of blocks 576, so the cuts fall on these
        // edges, one byte before them, inside a row (500 is 68 bytes into the seventh) and one
        // byte short of the whole 1152.
        for (uint32_t pixelLength : {0u, 1u, 71u, 72u, 500u, 575u, 576u, 1151u}) {
            Bytes bmp;
            ASSERT_EQ(f.Compose(index, 54 + pixelLength, bmp), ResultOk);
            // For the difference picture the base is cut at the same place, and the bytes before
            // the cut must still be exact. The guard in Compose catches writes behind it.
            EXPECT_EQ(PixelsOf(bmp), Bytes(expected.begin(), expected.begin() + pixelLength));
        }
    }
}

TEST(SmssmComposition, BytesNoPictureWritesAreCleared) {
    // A full picture smaller than its block: the rest of the block is black.
    // A difference picture without a base starts from a cleared block.
    const testing::SmssmPixels photo = testing::MakePhotoLikePixels(1, 1, 6);
    const testing::SmssmPixels changed = testing::MakeChangedPixels(photo, 7);
    MemberFile f;
    f.Entry(testing::EncodeSmssmFullPicture(photo), -1, 54 + 1000);
    const Bytes diff = testing::EncodeSmssmDifferencePicture(photo, changed);
    f.Entry(diff, -1, 54 + 1000);
    ByteWriter zeroGrid;
    // A grid with a zero side has no blocks, so the eight header bytes are the whole member. It
    // still gets its BMP header, over a black pixel area.
    zeroGrid.U8(0).U8(0).Le16(640).Le16(480).U8(0).U8(9);
    f.Entry(zeroGrid.bytes(), -1, 54 + 300);
    f.Open();

    Bytes bmp;
    ASSERT_EQ(f.Compose(0, 54 + 1000, bmp), ResultOk);
    // The picture supplies 192 bytes and the other 808 must be zero, not the 0xAA the block was
    // filled with.
    Bytes expected = photo.bytes;
    expected.resize(1000, 0);
    EXPECT_EQ(PixelsOf(bmp), expected);

    ASSERT_EQ(f.Compose(1, 54 + 1000, bmp), ResultOk);
    // The oracle draws on what the buffer already holds, so it must start from zeros, as the
    // composition does without a base.
    expected.assign(1000, 0);
    ASSERT_TRUE(testing::OracleDecodeSmssm(diff, expected));
    EXPECT_EQ(PixelsOf(bmp), expected);

    ASSERT_EQ(f.Compose(2, 54 + 300, bmp), ResultOk);
    ExpectBmpHeader(bmp, 54 + 300, 640, 480);
    EXPECT_EQ(PixelsOf(bmp), Bytes(300, 0));
}

TEST(SmssmComposition, MemberShorterThanItsHeaderOrStreamIsRefused) {
    const Bytes member = testing::EncodeSmssmFullPicture(testing::MakePhotoLikePixels(2, 1, 8));
    // Each proper prefix is tried, from no bytes to one short of the whole. The file still holds
    // the full member, so the read succeeds and the decoder has to notice the end, which is why
    // the code is not the read error.
    for (uint32_t compsize = 0; compsize < member.size(); ++compsize) {
        MemberFile f;
        f.Entry(member, -1, 54 + 384).info.compsize = compsize;
        f.Open();
        Bytes bmp;
        const int32_t blocksBefore = faults::LiveBlocks();
        EXPECT_EQ(f.Compose(0, 54 + 384, bmp), ResultUnknownFormat) << compsize;
        EXPECT_EQ(faults::LiveBlocks(), blocksBefore);
    }
}

} // namespace
} // namespace quorlend
