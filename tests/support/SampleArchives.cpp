/*
 * Builds one small archive of each of four kinds from generated pictures, sound and text. Plain
 * files go into the VAF archive as they are. The BIN and VCT members pass through LZW, and their
 * sprites are encoded as DIFF images first, so a reader has to undo LZW and then DIFF. The SMSSM
 * archive pairs a full picture with a difference from it. SampleArchives gathers the four under
 * file names, building them anew on each call.
 */
#include "tests/support/SampleArchives.h"

#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SmssmEncoder.h"

namespace quorlend::testing {

Bytes MakeGradientBmp(uint32_t width, uint32_t height) {
    // BMP rows are filled up to a multiple of four bytes: a width of 5 gives 15 bytes and a stride
    // of 16, a width of 32 gives 96 with no filling.
    uint32_t stride = (3 * width + 3) & ~3u;
    ByteWriter out;
    // For 32 x 24 pixels the size field is 54 + 96 * 24 = 2358. It must agree with the rows
    // written below, filling included.
    out.Text("BM").Le32(54 + stride * height).Le32(0).Le32(54);
    out.Le32(40).Le32(width).Le32(height).Le16(1).Le16(24).Le32(0).Le32(0);
    out.Le32(0).Le32(0).Le32(0).Le32(0);
    // The height is positive, so the first row written is the bottom one and green grows upwards
    // in the picture.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            out.U8(uint8_t(x * 255 / (width ? width : 1)))
                .U8(uint8_t(y * 255 / (height ? height : 1)))
                .U8(uint8_t((x + y) * 4));
        out.Fill(stride - 3 * width, 0);
    }
    return out.bytes();
}

Bytes MakeToneWav(uint32_t samples) {
    ByteWriter out;
    // A RIFF size leaves out its own eight leading bytes: the 44 header bytes less 8 are 36, plus
    // the samples.
    out.Text("RIFF").Le32(36 + samples).Text("WAVE");
    // PCM, one channel, 8000 samples a second. At one byte a sample the byte rate is 8000 too and
    // the block size 1.
    out.Text("fmt ").Le32(16).Le16(1).Le16(1).Le32(8000).Le32(8000).Le16(1).Le16(8);
    out.Text("data").Le32(samples);
    // Eight samples at 0x60, then eight at 0xA0, each 32 away from 0x80, the silence level of
    // 8-bit sound.
    for (uint32_t i = 0; i < samples; ++i)
        out.U8((i / 8) % 2 ? 0xA0 : 0x60); // a 500 Hz square wave
    return out.bytes();
}

Bytes MakeSampleVafArchive() {
    const std::string text = "Quorlend sample member: plain bytes, copied out unchanged.\n";
    return WriteVafArchive(
        {MakeGradientBmp(32, 24), MakeToneWav(4000), Bytes(text.begin(), text.end())});
}

Bytes MakeSampleSmssmArchive() {
    SmssmPixels photo = MakePhotoLikePixels(12, 9, 7);
    // The changed picture is derived from photo, and the difference is encoded against that same
    // photo, which therefore has to be the full picture stored before it.
    SmssmPixels changed = MakeChangedPixels(photo, 8);
    return WriteSmssmArchive(
        {{EncodeSmssmFullPicture(photo), 0}, {EncodeSmssmDifferencePicture(photo, changed), 1}});
}

namespace {

Bytes SampleText() {
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += "Line " + std::to_string(i) +
                ": packed members come out of BIN and VCT archives decompressed.\n";
    return Bytes(text.begin(), text.end());
}

// A sprite: a filled disc with shaded pixels, the rest absent, so that it
// shows over the background colour.
DiffImage SampleSprite(uint16_t bitCount) {
    DiffImage image;
    image.width = 48;
    image.height = 40;
    image.bitCount = bitCount;
    uint32_t bpp = image.BytesPerPixel();
    // Starting from zeros leaves absent pixels black and the fourth byte of every 32-bit pixel 0,
    // as the loop writes three bytes a pixel.
    image.pixels.assign(size_t(image.width) * image.height * bpp, 0);
    image.present.assign(size_t(image.width) * image.height, false);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            // Signed, as pixels left of or above the centre give negative distances. The radius of
            // 18 around (24, 20) covers x 6 to 42 and y 2 to 38, so the disc stays clear of all
            // four edges.
            int dx = int(x) - 24, dy = int(y) - 20;
            if (dx * dx + dy * dy > 18 * 18)
                continue;
            size_t at = size_t(y) * image.width + x;
            image.present[at] = true;
            uint8_t* pixel = &image.pixels[at * bpp];
            // Within the disc no shade wraps: blue ends at 225 for x = 42, green at 154 and red at
            // 124 for y = 38.
            pixel[0] = uint8_t(120 + 5 * x / 2); // blue
            pixel[1] = uint8_t(40 + 3 * y);      // green
            pixel[2] = uint8_t(200 - 2 * y);     // red
        }
    return image;
}

} // namespace

Bytes MakeSampleBinArchive() {
    // Just the text takes the acp form; the sprites use the encoder's default options, so one
    // archive exercises both.
    LzwEncodeOptions acp;
    acp.acpForm = true;
    return WriteBinArchive({{"README.TXT", LzwEncode(SampleText(), acp)},
                            {"SPRITE32.BMP", LzwEncode(EncodeDiff(SampleSprite(32)))},
                            {"SPRITE24.BMP", LzwEncode(EncodeDiff(SampleSprite(24)))}});
}

Bytes MakeSampleVctArchive() {
    return WriteVctArchive({{"NOTES", "TXT", LzwEncode(SampleText())},
                            {"SPRITE", "BMP", LzwEncode(EncodeDiff(SampleSprite(24)))}},
                           2);
}

std::vector<SampleArchive> SampleArchives() {
    return {{"sample.vaf", MakeSampleVafArchive()},
            {"sample.dat", MakeSampleSmssmArchive()},
            {"sample.bin", MakeSampleBinArchive()},
            {"sample.vct", MakeSampleVctArchive()}};
}

} // namespace quorlend::testing
