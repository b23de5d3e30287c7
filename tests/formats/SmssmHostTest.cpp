// SMSSM archives as a host sees them, natively and through the loaded
// module: a photo-like picture listed and extracted as a 24-bit BMP file, a
// chain of difference pictures taken out of order, the format's worked
// example, and a member too large for a 32-bit host; under Wine every BMP
// file is also read back by the system's image loader.
#include "tests/support/ByteWriter.h"
#include "tests/support/Host.h"
#include "tests/support/PayloadFixtures.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/SmssmWorkedExample.h"
#if defined(QUORLEND_HOST_MODULE)
#include "tests/win32/SystemImageReader.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorlend::testing {
namespace {

#if defined(QUORLEND_HOST_MODULE)
// The decoder's rows run from the bottom of the picture; components 0, 1, 2
// are blue, green, red.
ShownPicture Shown(const SmssmPixels& pixels) {
    ShownPicture shown;
    shown.width = pixels.width();
    shown.height = pixels.height();
    for (uint32_t top = 0; top < shown.height; ++top)
        for (uint32_t x = 0; x < shown.width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                shown.bgr.push_back(pixels.at(x, shown.height - 1 - top, c));
    return shown;
}
#endif

// The 24-bit BMP file of the pixels, whose rows (8 * blocksAcross pixels)
// need no padding: the 54-byte header, then the pixel area as it is.
void ExpectBmpOf(const Bytes& bmp, const SmssmPixels& pixels) {
    ASSERT_EQ(bmp.size(), 54 + pixels.bytes.size());
    ExpectBmpHeader(bmp, pixels.width(), pixels.height(), 24);
    EXPECT_TRUE(std::equal(pixels.bytes.begin(), pixels.bytes.end(), bmp.begin() + 54))
        << "pixel area differs from the source";
}

// Under Wine, the system's image loader must show the picture too.
void ExpectShown(const TempDir& dir, const char* name, const Bytes& bmp,
                 const SmssmPixels& pixels) {
#if defined(QUORLEND_HOST_MODULE)
    host::ExpectSystemReaderShows(dir, name, bmp, Shown(pixels));
#else
    (void)dir, (void)name, (void)bmp, (void)pixels;
#endif
}

class SmssmHost : public HostTest {};

TEST_F(SmssmHost, PhotoIsListedLookedUpAndExtractedAsA24BitBmp) {
    const SmssmPixels photo = MakePhotoLikePixels(40, 30, 2026);
    const std::vector<SmssmArchivePicture> pictures = {{EncodeSmssmFullPicture(photo), 0}};
    const Bytes file = WriteSmssmArchive(pictures);
    const std::string path = dir_.Write("photo.dat", file);
    EXPECT_EQ(host_.IsSupported(path), 1);

    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(IsMemberRecord(records[0], 30, uint32_t(file.size() - 30), 230454, "0000001E.BMP"));

    const HostLookup lookup = host_.Lookup(path, "0000001e.bmp", 0x80);
    ASSERT_EQ(lookup.result, ResultOk);
    EXPECT_EQ(lookup.record.position, 30u);
    EXPECT_EQ(lookup.record.filesize, 230454u);

    const HostMember member = host_.Extract(path, 30);
    ASSERT_EQ(member.result, ResultOk);
    EXPECT_EQ(member.lockCount, 0u);
    EXPECT_EQ(member.blockSize, 230454u);
    ExpectBmpOf(member.bytes, photo);
    ExpectShown(dir_, "smssm-photo", member.bytes, photo);
}

TEST_F(SmssmHost, DifferenceChainExtractsInAnyOrder) {
    const SmssmPixels f = MakePhotoLikePixels(40, 30, 2026);
    const SmssmPixels a = MakeChangedPixels(f, 2);
    const SmssmPixels b = MakeChangedPixels(a, 4);
    const std::vector<SmssmArchivePicture> pictures = {{EncodeSmssmFullPicture(f), 0},
                                                       {EncodeSmssmDifferencePicture(f, a), 1},
                                                       {EncodeSmssmDifferencePicture(a, b), 2}};
    const std::string path = dir_.Write("chain.dat", WriteSmssmArchive(pictures));
    ASSERT_EQ(ListRecords(host_, path).size(), 3u);

    struct Step {
        size_t picture;
        const SmssmPixels* source;
        const char* name;
    };
    // The last picture first, so that its whole chain is decoded for it.
    const Step steps[] = {
        {2, &b, "smssm-chain-b"}, {1, &a, "smssm-chain-a"}, {0, &f, "smssm-chain-f"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const Bytes bmp = ExtractBytes(host_, path, SmssmPictureOffset(pictures, step.picture));
        ExpectBmpOf(bmp, *step.source);
        ExpectShown(dir_, step.name, bmp, *step.source);
    }
}

TEST_F(SmssmHost, WorkedExampleShowsItsTable) {
    const Bytes member = SmssmWorkedExampleMember();
    ASSERT_EQ(member.size(), 108u);
    const auto& table = SmssmWorkedExampleComponent0; // by decoder row, row 0 at the bottom
    SmssmPixels meant(1, 1);
    for (uint32_t row = 0; row < 8; ++row)
        for (uint32_t column = 0; column < 8; ++column) {
            meant.at(column, row, 0) = table[row][column];
            meant.at(column, row, 1) = 64;
            meant.at(column, row, 2) = 128;
        }
    const std::vector<SmssmArchivePicture> pictures = {{member, 0}};
    const std::string path = dir_.Write("worked.dat", WriteSmssmArchive(pictures));
    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].filesize, 54u + 192);
    EXPECT_EQ(records[0].compsize, 108u);

    const Bytes bmp = ExtractBytes(host_, path, records[0].position);
    ExpectBmpOf(bmp, meant);
    ExpectShown(dir_, "smssm-worked", bmp, meant);
}

TEST_F(SmssmHost, PictureWhoseStoredSizeWrapsIsListedButTooLargeToExtract) {
    // Offsets 100 then 42 in a 300-byte file: picture 0's stored size wraps
    // to 2^32 - 58, which no 32-bit process can allocate.
    ByteWriter w;
    w.Text("SMSSM PIC").Fill(7, 0).Le32(100).Le32(42).Le32(300).Le32(0xFFFFFFFF).Le16(0).Le16(0);
    Bytes file = w.bytes();
    file.resize(300, 0);
    for (uint32_t at : {42u, 100u}) {
        file[at + 2] = 8; // 8 x 8, one block
        file[at + 4] = 8;
        file[at + 6] = 1;
        file[at + 7] = 1;
    }
    const std::string path = dir_.Write("wrapped.dat", file);
    const std::vector<HostRecord> records = ListRecords(host_, path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].compsize, 0xFFFFFFFFu - 58 + 1);
    EXPECT_EQ(records[1].compsize, 258u);

    const HostMember wrapped = host_.Extract(path, 100);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(wrapped.result, ResultNoMemory);
    } else {
        // A 64-bit process may have the block; the read then runs into the
        // end of the file.
        EXPECT_TRUE(wrapped.result == ResultNoMemory || wrapped.result == ResultReadError)
            << wrapped.result;
    }
    EXPECT_TRUE(wrapped.handleUntouched);
    // The other picture decodes: all-zero residuals on zero seeds.
    ExpectBmpOf(ExtractBytes(host_, path, 42), SmssmPixels(1, 1));
}

TEST_F(SmssmHost, FailuresLeaveTheOutputsAlone) {
    const SmssmPixels f = MakePhotoLikePixels(2, 2, 7);
    const std::string path =
        dir_.Write("small.dat", WriteSmssmArchive({{EncodeSmssmFullPicture(f), 0}}));
    // "SMSSM PIC" with no picture: accepted by the probe, not listable.
    const std::string empty = dir_.Write("empty.dat", LayOutSmssmArchive({}));
    EXPECT_EQ(host_.IsSupported(empty), 1);

    const HostListing listing = host_.List(empty);
    EXPECT_EQ(listing.result, ResultReadError);
    EXPECT_TRUE(listing.handleUntouched);

    struct Case {
        uint32_t position;
        int expected;
    };
    for (const Case& c : {Case{31, ResultUnknownFormat}, Case{0, ResultUnknownFormat}}) {
        const HostMember member = host_.Extract(path, c.position);
        EXPECT_EQ(member.result, c.expected) << c.position;
        EXPECT_TRUE(member.handleUntouched);
    }
    const HostLookup lookup = host_.Lookup(path, "0000001e.bmp");
    EXPECT_EQ(lookup.result, ResultUnknownFormat)
        << "the name differs in case and 0x80 is not given";
    EXPECT_TRUE(lookup.recordUntouched);
}

} // namespace
} // namespace quorlend::testing
