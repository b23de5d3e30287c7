#include "tests/tools/SheetArchives.h"

#include "tests/support/ByteWriter.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SmssmEncoder.h"

#include <string>

namespace quorlend::testing {
namespace {

// The 54-byte header of a 24-bit BMP file, bottom row first, no palette.
Bytes BmpHeader(uint32_t width, uint32_t height) {
    const uint32_t stride = (3 * width + 3) & ~3u;
    Bytes header(54, 0);
    auto le = [&](size_t at, uint32_t value, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; ++i)
            header[at + i] = uint8_t(value >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    le(2, 54 + stride * height, 4); // file size
    le(10, 54, 4);                  // where the pixels begin
    le(14, 40, 4);                  // information header size
    le(18, width, 4);
    le(22, height, 4);
    le(26, 1, 2);  // planes
    le(28, 24, 2); // bits per pixel
    le(34, stride * height, 4);
    return header;
}

// The photo-like pixels are laid out as a BMP's: rows bottom first, B, G, R,
// and a multiple of 8 pixels wide, so rows need no padding.
Bytes PhotoBmp(uint32_t blocksAcross, uint32_t blocksDown, uint32_t seed) {
    SmssmPixels photo = MakePhotoLikePixels(blocksAcross, blocksDown, seed);
    Bytes bmp = BmpHeader(photo.width(), photo.height());
    bmp.insert(bmp.end(), photo.bytes.begin(), photo.bytes.end());
    return bmp;
}

DiffImage DiscSprite(uint32_t side) {
    DiffImage image;
    image.width = image.height = side;
    image.bitCount = 32;
    image.pixels.assign(size_t(side) * side * 4, 0);
    image.present.assign(size_t(side) * side, false);
    const int centre = int(side / 2), radius = int(side * 7 / 16);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const int dx = int(x) - centre, dy = int(y) - centre;
            if (dx * dx + dy * dy > radius * radius)
                continue;
            const size_t at = size_t(y) * side + x;
            image.present[at] = true;
            image.pixels[at * 4 + 0] = uint8_t(230 - 2 * y); // blue
            image.pixels[at * 4 + 1] = uint8_t(60 + 2 * x);  // green
            image.pixels[at * 4 + 2] = uint8_t(90 + y);      // red
        }
    return image;
}

Bytes Packed(const Bytes& bytes) {
    return LzwEncode(bytes);
}

} // namespace

Bytes MakeQuadrantBmp(uint32_t width, uint32_t height) {
    const uint32_t stride = (3 * width + 3) & ~3u;
    ByteWriter out;
    out.Bytes(BmpHeader(width, height));
    for (uint32_t row = 0; row < height; ++row) { // bottom row first
        const bool top = row >= height - height / 2;
        for (uint32_t x = 0; x < width; ++x) {
            const Rgb& c = QuadrantColours[(top ? 0 : 2) + (x >= width / 2 ? 1 : 0)];
            out.U8(c.b).U8(c.g).U8(c.r);
        }
        out.Fill(stride - 3 * width, 0);
    }
    return out.bytes();
}

Bytes MakeSheetBinArchive() {
    const std::string text = "A text member, which the sheet leaves out.\n";
    return WriteBinArchive({
        {"\x95\x97\x8C\x69.BMP", Packed(PhotoBmp(32, 24, 11))},                    // 風景
        {"\x97\x5B\x8F\xC4\x82\xAF.BMP", Packed(MakeQuadrantBmp(300, 100))},       // 夕焼け
        {"\x97\xA7\x82\xBF\x8A\x47.BMP", Packed(MakeQuadrantBmp(60, 200))},        // 立ち絵
        {"\x83\x41\x83\x43\x83\x52\x83\x93.BMP", Packed(MakeQuadrantBmp(24, 24))}, // アイコン
        {"\x83\x58\x83\x76\x83\x89\x83\x43\x83\x67.BMP",
         Packed(EncodeDiff(DiscSprite(64)))}, // スプライト
        {"README.TXT", Packed(Bytes(text.begin(), text.end()))},
    });
}

} // namespace quorlend::testing
