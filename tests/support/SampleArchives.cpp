#include "tests/support/SampleArchives.h"

#include "tests/support/ByteWriter.h"

namespace quorlend::testing {

Bytes MakeGradientBmp(uint32_t width, uint32_t height) {
    uint32_t stride = (3 * width + 3) & ~3u;
    ByteWriter out;
    out.Text("BM").Le32(54 + stride * height).Le32(0).Le32(54);
    out.Le32(40).Le32(width).Le32(height).Le16(1).Le16(24).Le32(0).Le32(0);
    out.Le32(0).Le32(0).Le32(0).Le32(0);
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
    out.Text("RIFF").Le32(36 + samples).Text("WAVE");
    out.Text("fmt ").Le32(16).Le16(1).Le16(1).Le32(8000).Le32(8000).Le16(1).Le16(8);
    out.Text("data").Le32(samples);
    for (uint32_t i = 0; i < samples; ++i)
        out.U8((i / 8) % 2 ? 0xA0 : 0x60); // a 500 Hz square wave
    return out.bytes();
}

Bytes MakeSampleVafArchive() {
    const std::string text = "Quorlend sample member: plain bytes, copied out unchanged.\n";
    return WriteVafArchive(
        {MakeGradientBmp(32, 24), MakeToneWav(4000), Bytes(text.begin(), text.end())});
}

std::vector<SampleArchive> SampleArchives() {
    return {{"sample.vaf", MakeSampleVafArchive()}};
}

} // namespace quorlend::testing
