/*
 * Makes DIFF images and the BMP pixels they should turn into. EncodeDiff sends pictures below 8
 * bits to a small encoder here and the others to the library, while ExpectedBmpPixels computes the
 * result straight from the picture, without reading a DIFF stream, so the two can be compared. The
 * sprite makers supply pictures to both, and DiffHeader starts streams written by hand.
 */
#include "tests/support/DiffEncoder.h"

#include "tests/support/ByteWriter.h"

#include <random>
#include <stdexcept>

namespace quorlend::testing {

namespace {

// 1- and 4-bit pictures, which the library refuses: their operations step
// by bitCount / 8 = 0 bytes, so copies carry no pixel bytes. The readers'
// tests still need them.
Bytes EncodeSubByteDiff(const DiffImage& image) {
    ByteWriter out;
    // The fields take 4 + 4 + 4 + 2 bytes and the 18 zeros bring the header to 32.
    out.Text("DIFF").Le32(image.width).Le32(image.height).Le16(image.bitCount).Fill(18, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        if (y > 0)
            out.U8(0).U8(0);
        for (uint32_t x = 0; x < image.width;) {
            const size_t at = size_t(y) * image.width + x;
            const bool on = image.present[at];
            // A present run is stored as 0, run + 1, so it stops at 254 to fit a byte; an absent
            // run is its own length, up to 255. A row of 300 present pixels becomes 0 255, 0 47.
            // Since run + 1 is at least 2, it cannot be taken for the row change 0 0 or the end 0
            // 1.
            uint32_t run = 0;
            while (x + run < image.width && run < (on ? 254u : 255u) &&
                   image.present[at + run] == on)
                ++run;
            if (on)
                out.U8(0).U8(uint8_t(run + 1));
            else
                out.U8(uint8_t(run));
            x += run;
        }
    }
    return out.U8(0).U8(1).bytes();
}

Bytes LibraryDiff(const DiffImage& image) {
    // A vector<bool> has no array of bytes to point at, so the flags are widened to a byte each.
    // The source only points at this copy, which must live until the encoder returns.
    Bytes painted(image.present.begin(), image.present.end());
    DiffSource source;
    source.width = image.width;
    source.height = image.height;
    source.bitCount = image.bitCount;
    source.pixels = image.pixels.data();
    source.painted = painted.data();
    ByteBuffer diff;
    if (quorlend::EncodeDiff(source, diff) != ResultOk)
        throw std::invalid_argument("the library's DIFF encoder refused the picture");
    return Bytes(diff.data(), diff.data() + diff.size());
}

} // namespace

Bytes EncodeDiff(const DiffImage& image, bool endOperation) {
    Bytes out;
    if (image.bitCount < 8) {
        out = EncodeSubByteDiff(image);
    } else {
        out = LibraryDiff(image);
    }
    if (!endOperation) // a stream that simply runs out, as the conversion also takes
        out.resize(out.size() - 2);
    return out;
}

Bytes ExpectedBmpPixels(const DiffImage& image, uint32_t backgroundColor) {
    const uint32_t pixelSize = image.BytesPerPixel();
    if (pixelSize != 3 && pixelSize != 4)
        throw std::invalid_argument("expected pixels are drawn for 24 and 32 bits only");
    // 24-bit rows round up to a multiple of 4: width 3 gives 9 bytes, stored as 12.
    const uint32_t stride = pixelSize == 4 ? 4 * image.width : (3 * image.width + 3) & ~3u;
    const uint8_t background[4] = {uint8_t(backgroundColor), uint8_t(backgroundColor >> 8),
                                   uint8_t(backgroundColor >> 16), 0};
    // Starting from zeros settles the row padding, which the loops below do not write.
    Bytes area(size_t(stride) * image.height, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* row = area.data() + size_t(image.height - 1 - y) * stride;
        for (uint32_t x = 0; x < image.width; ++x) {
            size_t at = size_t(y) * image.width + x;
            for (uint32_t b = 0; b < pixelSize; ++b)
                row[x * pixelSize + b] =
                    image.present[at] ? image.pixels[at * pixelSize + b] : background[b];
        }
    }
    return area;
}

ByteWriter DiffHeader(uint32_t width, uint32_t height, uint32_t bitField) {
    ByteWriter out;
    // Byte by byte: GCC 12 takes an insert into the empty writer for an overflow.
    out.U8('D').U8('I').U8('F').U8('F').Le32(width).Le32(height).Le32(bitField).Fill(16, 0);
    return out;
}

DiffImage RandomSprite(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t seed,
                       const SpriteShape& shape) {
    std::mt19937 random(seed);
    DiffImage image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    const size_t count = size_t(width) * height;
    image.pixels.resize(count * image.BytesPerPixel());
    // A lowestByte of 100 with a byteSpan of 50 gives 100 to 149; a span of 0 would divide by
    // zero. These draws come before the presence draws, so reordering the loops changes what a
    // seed produces.
    for (uint8_t& b : image.pixels)
        b = uint8_t(shape.lowestByte + random() % shape.byteSpan);
    image.present.resize(count);
    bool on = shape.firstPresent;
    for (size_t i = 0; i < count; ++i) {
        // The draw also happens for the first pixel, so firstPresent is the state before it: with
        // toggleOdds 1 and firstPresent true, the first pixel is absent.
        if (random() % shape.toggleOdds == 0)
            on = !on;
        image.present[i] = on;
    }
    return image;
}

DiffImage SmallSprite() {
    DiffImage image;
    image.width = 3;
    image.height = 2;
    image.bitCount = 24;
    image.pixels = Bytes(18, 0x40);
    image.present = {true, false, true, true, true, false};
    return image;
}

} // namespace quorlend::testing
