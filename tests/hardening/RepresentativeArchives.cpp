#include "tests/hardening/RepresentativeArchives.h"

#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SmssmEncoder.h"

namespace quorlend::hardening {
namespace {

using testing::Bytes;

Bytes Text(const char* text) {
    return Bytes(text, text + std::char_traits<char>::length(text));
}

// A bitmap-looking member, a wave-looking member, an empty member (which can
// be listed but not extracted) and a plain one, last so the table ends.
RepresentativeArchive VafArchive() {
    return {"VAF", "voices.vaf",
            testing::WriteVafArchive({Text("BM-bitmap-bytes"), Text("RIFF....WAVEfmt "), Bytes{},
                                      Text("plain member")})};
}

// A photo-like full picture of 3 x 2 blocks, a difference picture on it
// (reference number 1: picture 0), a difference on that one (a chain of
// three), and a full picture 13 pixels wide whose BMP rows need padding.
RepresentativeArchive SmssmArchive() {
    const testing::SmssmPixels base = testing::MakePhotoLikePixels(3, 2, 7);
    const testing::SmssmPixels changed = testing::MakeChangedPixels(base, 8);
    const testing::SmssmPixels changedAgain = testing::MakeChangedPixels(changed, 9);
    const testing::SmssmPixels narrow = testing::MakePhotoLikePixels(2, 1, 10);
    return {"SMSSM", "pictures.dat",
            testing::WriteSmssmArchive(
                {{testing::EncodeSmssmFullPicture(base), 0},
                 {testing::EncodeSmssmDifferencePicture(base, changed), 1},
                 {testing::EncodeSmssmDifferencePicture(changed, changedAgain), 2},
                 {testing::EncodeSmssmFullPicture(narrow, {}, {0, 13, 8}), 0}})};
}

// A BIN archive with a plain-form member, an "acp"-form member, and DIFF
// images of 32 and 24 bits (one in each form) that come out as BMP files.
RepresentativeArchive BinArchive() {
    testing::LzwEncodeOptions acp;
    acp.acpForm = true;
    return {"BIN", "scenes.bin",
            testing::WriteBinArchive(
                {{"README.TXT", testing::LzwEncode(Text("plain form: text text text text"))},
                 {"DATA.BIN", testing::LzwEncode(Text("acp form, acp form, acp form"), acp)},
                 {"SPRITE32.BMP", testing::LzwEncode(SmallDiffImage(32), acp)},
                 {"SPRITE24.BMP", testing::LzwEncode(SmallDiffImage(24))}}),
            true};
}

// A VCT archive with a plain member, a DIFF image and a member whose stored
// bytes run up to the end of the file.
RepresentativeArchive VctArchive() {
    return {"VCT", "voices.vct",
            testing::WriteVctArchive(
                {{"LINE01", "TXT", testing::LzwEncode(Text("a line, a line, a line"))},
                 {"FACE", "BMP", testing::LzwEncode(SmallDiffImage(32))},
                 {"LAST", "DAT", testing::LzwEncode(Text("the end of the file"))}}),
            true};
}

} // namespace

Bytes SmallDiffImage(uint16_t bitCount) {
    testing::DiffImage image;
    image.width = 5;
    image.height = 3;
    image.bitCount = bitCount;
    const uint32_t rowBytes = (image.width * bitCount + 7) / 8;
    for (uint32_t i = 0; i < rowBytes * image.height; ++i)
        image.pixels.push_back(uint8_t(0x30 + 7 * i));
    for (uint32_t i = 0; i < image.width * image.height; ++i)
        image.present.push_back(i % 3 != 1); // every third pixel keeps the background
    return testing::EncodeDiff(image);
}

Bytes SmssmPicture(uint8_t differenceFlag, uint16_t width, uint16_t height, uint8_t blocksAcross,
                   uint8_t blocksDown, const Bytes& flags) {
    testing::ByteWriter out;
    out.U8(0).U8(differenceFlag).Le16(width).Le16(height).U8(blocksAcross).U8(blocksDown);
    out.Bytes(flags);
    for (uint8_t flag : flags) {
        if (flag == 0x80)
            continue;
        out.U8(0x40).U8(0x80).U8(0xC0);
        for (uint32_t component = 0; component < 3; ++component) {
            const uint32_t coding = (flag >> (4 - 2 * component)) & 3;
            for (uint32_t i = 0; i < 16 * (coding + 1); ++i)
                out.U8(uint8_t(0x11 * (i + component)));
        }
    }
    return out.bytes();
}

std::vector<RepresentativeArchive> RepresentativeArchives() {
    return {SmssmArchive(), VafArchive(), BinArchive(), VctArchive()};
}

RepresentativeArchive PreviousArchive() {
    return {"VAF", "previous.vaf", testing::WriteVafArchive({Text("the one member")})};
}

} // namespace quorlend::hardening
