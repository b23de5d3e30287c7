// A host's view of SMSSM archives: a photo-like picture listed and extracted
// as a 24-bit BMP file, a chain of difference pictures taken out of order,
// the format's worked example, and a member too large for a 32-bit host;
// every BMP file is also read back by the system's image loader.
#include "tests/support/ByteWriter.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/SmssmWorkedExample.h"
#include "tests/support/TempFiles.h"
#include "tests/win32/HostArchiveCalls.h"
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorlend::host {
namespace {

using testing::Bytes;
using testing::SmssmArchivePicture;
using testing::SmssmPixels;

// Least significant byte first. Each byte is widened to uint32_t before its shift, so a top byte
// of 0x80 or more does not run into a sign bit. The caller makes sure that at + 3 still lies
// inside b.
uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const Bytes& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The decoder's rows run from the bottom of the picture; components 0, 1, 2
// are blue, green, red.
ShownPicture Shown(const SmssmPixels& pixels) {
    ShownPicture shown;
    shown.width = pixels.width();
    shown.height = pixels.height();
    // The shown picture starts with its top row, so the source rows are read backwards: with 8
    // rows, top 0 reads decoder row 7 and top 7 reads row 0.
    for (uint32_t top = 0; top < shown.height; ++top)
        for (uint32_t x = 0; x < shown.width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                shown.bgr.push_back(pixels.at(x, shown.height - 1 - top, c));
    return shown;
}

// The 24-bit BMP file of the pixels, whose rows (8 * blocksAcross pixels)
// need no padding: the 54-byte header, then the pixel area as it is.
void ExpectBmpOf(const Bytes& bmp, const SmssmPixels& pixels) {
    // A fatal failure here leaves only this helper, not the test that called it. It comes first
    // because the fixed offsets below and the comparison from byte 54 on need a buffer of exactly
    // this size.
    ASSERT_EQ(bmp.size(), 54 + pixels.bytes.size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 6), 0u);
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), pixels.width());
    EXPECT_EQ(Le32(bmp, 22), pixels.height());
    EXPECT_EQ(Le16(bmp, 26), 1u);
    EXPECT_EQ(Le16(bmp, 28), 24u);
    EXPECT_TRUE(std::all_of(bmp.begin() + 30, bmp.begin() + 54, [](uint8_t b) { return b == 0; }))
        << "compression, image size, resolutions and colour counts are 0";
    EXPECT_TRUE(std::equal(pixels.bytes.begin(), pixels.bytes.end(), bmp.begin() + 54))
        << "pixel area differs from the source";
}

// Each test gets a fresh fixture object and with it a temporary directory of its own, so file
// names may repeat between tests.
class HostSmssm : public ::testing::Test {
protected:
    // The export table x is bound when the fixture is constructed, before this runs. If the module
    // did not load, its pointers are null, and the fatal assertion keeps the test body from
    // calling through them.
    void SetUp() override { ASSERT_NE(LoadedModule(), nullptr) << ModulePath(); }
    const Exports& x = ModuleExports();
    testing::TempDir dir_;
};

// The picture is 40 by 30 blocks of 8 x 8 pixels, that is 320 x 240, so the BMP file has 54 + 320
// * 240 * 3 = 230454 bytes.
TEST_F(HostSmssm, PhotoIsListedLookedUpAndExtractedAsA24BitBmp) {
    const SmssmPixels photo = testing::MakePhotoLikePixels(40, 30, 2026);
    const std::vector<SmssmArchivePicture> pictures = {{testing::EncodeSmssmFullPicture(photo), 0}};
    const Bytes file = testing::WriteSmssmArchive(pictures);
    const std::string path = dir_.Write("photo.dat", file);
    EXPECT_EQ(x.IsSupported(path.c_str(), 0), 1);

    const std::vector<MemberRecord> records = ListMembers(path);
    ASSERT_EQ(records.size(), 1u);
    const MemberRecord& record = records[0];
    EXPECT_EQ(record.method, "Quorlend");
    // The only picture starts at byte 30 and runs to the end of the file. The name comes from that
    // position: 30 is 0x1E, hence 0000001E.BMP.
    EXPECT_EQ(record.position, 30u);
    EXPECT_EQ(record.compsize, file.size() - 30);
    EXPECT_EQ(record.filesize, 230454u);
    EXPECT_EQ(record.timestamp, 0u);
    EXPECT_EQ(record.crc, 0u);
    EXPECT_EQ(record.path, std::vector<uint8_t>(200, 0));
    EXPECT_EQ(record.Name(), "0000001E.BMP");
    // The name takes 12 characters; the whole rest of the field has to be zero, not just the
    // terminator.
    EXPECT_TRUE(std::all_of(record.filename.begin() + 12, record.filename.end(),
                            [](uint8_t b) { return b == 0; }));

    // The name is given in lower case, so this lookup succeeds only because flag 0x80 makes it
    // ignore case.
    std::vector<uint8_t> info(RecordSize, UntouchedByte);
    ASSERT_EQ(x.GetFileInfo(path.c_str(), 0, "0000001e.bmp", 0x80, info.data()), ResultOk);
    EXPECT_EQ(ReadRecord(info.data()).position, 30u);
    EXPECT_EQ(ReadRecord(info.data()).filesize, 230454u);

    const ReceivedBlock block = ExtractMember(path, 30);
    EXPECT_EQ(block.size, 230454u);
    ExpectBmpOf(block.bytes, photo);
    ExpectSystemReaderShows(dir_, "smssm-photo", block.bytes, Shown(photo));
}

// Picture a is encoded as a difference from f, and b as a difference from a, so b can be rebuilt
// only by way of both others. Each result is compared with its source pixels, so an error made
// early in the chain would show in the later pictures.
TEST_F(HostSmssm, DifferenceChainExtractsInAnyOrder) {
    const SmssmPixels f = testing::MakePhotoLikePixels(40, 30, 2026);
    const SmssmPixels a = testing::MakeChangedPixels(f, 2);
    const SmssmPixels b = testing::MakeChangedPixels(a, 4);
    const std::vector<SmssmArchivePicture> pictures = {
        {testing::EncodeSmssmFullPicture(f), 0},
        {testing::EncodeSmssmDifferencePicture(f, a), 1},
        {testing::EncodeSmssmDifferencePicture(a, b), 2}};
    const std::string path = dir_.Write("chain.dat", testing::WriteSmssmArchive(pictures));
    ASSERT_EQ(ListMembers(path).size(), 3u);

    struct Step {
        size_t picture;
        const SmssmPixels* source;
        const char* name;
    };
    // The last picture first, so that its whole chain is decoded for it.
    const Step steps[] = {
        {2, &b, "smssm-chain-b"}, {1, &a, "smssm-chain-a"}, {0, &f, "smssm-chain-f"}};
    for (const Step& step : steps) {
        // Names the step in any failure reported from the helpers below, whose own source lines
        // are the same for all three pictures.
        SCOPED_TRACE(step.name);
        const ReceivedBlock block =
            ExtractMember(path, testing::SmssmPictureOffset(pictures, step.picture));
        ExpectBmpOf(block.bytes, *step.source);
        ExpectSystemReaderShows(dir_, step.name, block.bytes, Shown(*step.source));
    }
}

TEST_F(HostSmssm, WorkedExampleShowsItsTable) {
    const Bytes member = testing::SmssmWorkedExampleMember();
    ASSERT_EQ(member.size(), 108u);
    const auto& table =
        testing::SmssmWorkedExampleComponent0; // by decoder row, row 0 at the bottom
    // One block across and one down, so 8 x 8 pixels. Only component 0, blue, follows the table;
    // green is 64 and red 128 in every pixel.
    SmssmPixels meant(1, 1);
    for (uint32_t row = 0; row < 8; ++row)
        for (uint32_t column = 0; column < 8; ++column) {
            meant.at(column, row, 0) = table[row][column];
            meant.at(column, row, 1) = 64;
            meant.at(column, row, 2) = 128;
        }
    const std::vector<SmssmArchivePicture> pictures = {{member, 0}};
    const std::string path = dir_.Write("worked.dat", testing::WriteSmssmArchive(pictures));
    const std::vector<MemberRecord> records = ListMembers(path);
    ASSERT_EQ(records.size(), 1u);
    // 8 * 8 pixels of 3 bytes make 192 bytes behind the 54-byte header, while the stored size is
    // that of the encoded member, 108.
    EXPECT_EQ(records[0].filesize, 54u + 192);
    EXPECT_EQ(records[0].compsize, 108u);

    const ReceivedBlock block = ExtractMember(path, records[0].position);
    ExpectBmpOf(block.bytes, meant);
    ExpectSystemReaderShows(dir_, "smssm-worked", block.bytes, Shown(meant));
}

TEST_F(HostSmssm, PictureWhoseStoredSizeWrapsIsListedButTooLargeToExtract) {
    // Offsets 100 then 42 in a 300-byte file: picture 0's stored size wraps
    // to 2^32 - 58, which no 32-bit process can allocate.
    testing::ByteWriter w;
    // These fields take 36 bytes: 16 for the text and its fill, 4 each for the offsets 100 and 42,
    // the end 300 and 0xFFFFFFFF, then two 16-bit zeros. Both pictures therefore begin behind
    // them.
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
    const std::vector<MemberRecord> records = ListMembers(path);
    ASSERT_EQ(records.size(), 2u);
    // A stored size is the next offset minus the picture's own, modulo 2^32: 42 - 100 gives
    // 4294967238, and 300 - 42 gives 258.
    EXPECT_EQ(records[0].compsize, 0xFFFFFFFFu - 58 + 1);
    EXPECT_EQ(records[1].compsize, 258u);

    HGLOBAL handle = UntouchedHandle;
    EXPECT_EQ(x.GetFile(path.c_str(), 100, &handle, 0x100, nullptr, 0), ResultNoMemory);
    EXPECT_EQ(handle, UntouchedHandle);
    // The other picture decodes: all-zero residuals on zero seeds.
    const ReceivedBlock block = ExtractMember(path, 42);
    ExpectBmpOf(block.bytes, SmssmPixels(1, 1));
}

TEST_F(HostSmssm, FailuresLeaveTheOutputsAlone) {
    const SmssmPixels f = testing::MakePhotoLikePixels(2, 2, 7);
    const std::string path = dir_.Write(
        "small.dat", testing::WriteSmssmArchive({{testing::EncodeSmssmFullPicture(f), 0}}));
    // "SMSSM PIC" with no picture: accepted by the probe, not listable.
    const std::string empty = dir_.Write("empty.dat", testing::WriteSmssmArchive({}));
    EXPECT_EQ(x.IsSupported(empty.c_str(), 0), 1);

    HGLOBAL list = UntouchedHandle;
    // The file is recognised but has no picture to list, so the result is a read error and not an
    // unknown format.
    EXPECT_EQ(x.GetArchiveInfo(empty.c_str(), 0, 0, &list), ResultReadError);
    EXPECT_EQ(list, UntouchedHandle);

    struct Case {
        uint32_t position;
        int expected;
    };
    // The only picture starts at 30. Position 31 is one byte past its start and 0 lies in the file
    // header, so neither is the start of a member.
    for (const Case& c : {Case{31, ResultUnknownFormat}, Case{0, ResultUnknownFormat}}) {
        HGLOBAL handle = UntouchedHandle;
        EXPECT_EQ(x.GetFile(path.c_str(), LONG(c.position), &handle, 0x100, nullptr, 0), c.expected)
            << c.position;
        EXPECT_EQ(handle, UntouchedHandle);
    }
    std::vector<uint8_t> info(RecordSize, UntouchedByte);
    EXPECT_EQ(x.GetFileInfo(path.c_str(), 0, "0000001e.bmp", 0, info.data()), ResultUnknownFormat)
        << "the name differs in case and 0x80 is not given";
    // The whole record is compared with its fill, so even a single byte written before the failure
    // would be noticed.
    EXPECT_EQ(info, std::vector<uint8_t>(RecordSize, UntouchedByte));
}

} // namespace
} // namespace quorlend::host
