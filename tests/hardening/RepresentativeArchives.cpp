#include "tests/hardening/RepresentativeArchives.h"

#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"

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

// The container around pictures: "SMSSM PIC" and 7 unread bytes, the
// picture offsets, the file size and 0xFFFFFFFF closing them, one 16-bit
// reference number per picture, then the pictures one after another.
Bytes SmssmContainer(const std::vector<Bytes>& pictures, const std::vector<uint16_t>& references) {
    const uint32_t m = uint32_t(pictures.size());
    uint32_t offset = 24 + 6 * m;
    uint32_t fileSize = offset;
    for (const Bytes& picture : pictures)
        fileSize += uint32_t(picture.size());
    testing::ByteWriter out;
    out.Field("SMSSM PIC", 16);
    for (const Bytes& picture : pictures) {
        out.Le32(offset);
        offset += uint32_t(picture.size());
    }
    out.Le32(fileSize).Le32(0xFFFFFFFF);
    for (uint16_t reference : references)
        out.Le16(reference);
    for (const Bytes& picture : pictures)
        out.Bytes(picture);
    return out.bytes();
}

// A full picture of 16 x 8 (an empty block and a 2-bit block), a difference
// picture on it (reference number 1: picture 0), a difference on that one
// (a chain of three), and a full 13 x 8 picture whose BMP rows need padding.
RepresentativeArchive SmssmArchive() {
    return {"SMSSM", "pictures.dat",
            SmssmContainer({SmssmPicture(0, 16, 8, 2, 1, {0x80, 0x00}),
                            SmssmPicture(1, 16, 8, 2, 1, {0x15, 0x80}),
                            SmssmPicture(1, 16, 8, 2, 1, {0x80, 0x3F}),
                            SmssmPicture(0, 13, 8, 2, 1, {0x2A, 0x80})},
                           {0, 1, 2, 0})};
}

} // namespace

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
    return {SmssmArchive(), VafArchive()};
}

RepresentativeArchive PreviousArchive() {
    return {"VAF", "previous.vaf", testing::WriteVafArchive({Text("the one member")})};
}

} // namespace quorlend::hardening
