#include "payload/DiffToBmp.h"

#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "common/Check.h"
#include "common/MovableBlock.h"

#include <cstring>

namespace quorlend {
namespace {

// One background pixel as the bit count lays it out: 32 bits blue, green,
// red, 0; 24 bits blue, green, red; 16 bits the 5-5-5 value; other bit
// counts carry palette indices, and without a palette the background is 0.
uint32_t BackgroundPixel(uint16_t bitCount, uint32_t color, uint8_t pixel[4]) {
    uint8_t blue = uint8_t(color), green = uint8_t(color >> 8), red = uint8_t(color >> 16);
    switch (bitCount) {
    case 32:
        pixel[0] = blue, pixel[1] = green, pixel[2] = red, pixel[3] = 0;
        return 4;
    case 24:
        pixel[0] = blue, pixel[1] = green, pixel[2] = red;
        return 3;
    case 16:
        StoreLe16(pixel, uint16_t((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)));
        return 2;
    default:
        return 0;
    }
}

// Fills rows with as many background pixels as they hold (at most width)
// and zeroes the rest of each row, so no byte of a row is left unset and none
// outside it is touched.
class BackgroundRows {
public:
    BackgroundRows(uint8_t* pixels, uint32_t stride, uint32_t width, uint16_t bitCount,
                   uint32_t color)
        : pixels_(pixels), stride_(stride) {
        uint8_t pixel[4];
        uint32_t pixelSize = BackgroundPixel(bitCount, color, pixel);
        uint32_t perRow = pixelSize ? stride / pixelSize : 0;
        if (perRow > width)
            perRow = width;
        filled_ = perRow * pixelSize; // <= stride
        for (uint32_t i = 0; pixelSize && i < 16; ++i)
            std::memcpy(pattern_ + i * pixelSize, pixel, pixelSize);
        patternSize_ = 16 * pixelSize;
    }

    // The row starting at rowStart, which the caller keeps inside the area.
    void Fill(uint32_t rowStart) const {
        uint8_t* row = pixels_ + rowStart;
        uint32_t done = 0;
        for (; patternSize_ && filled_ - done >= patternSize_; done += patternSize_)
            std::memcpy(row + done, pattern_, patternSize_);
        std::memcpy(row + done, pattern_, filled_ - done);
        std::memset(row + filled_, 0, stride_ - filled_);
    }

private:
    uint8_t* pixels_;
    uint32_t stride_;
    uint32_t filled_ = 0;      // background bytes at the start of each row
    uint32_t patternSize_ = 0; // 16 pixels
    uint8_t pattern_[64] = {};
};

// Runs the operation stream over the pixel area. The stream starts at the
// top image row, the last row of the area. An operation that would move the
// cursor or the row start outside the area, a copy whose bytes are not all
// in the stream or not all inside the area, and a 0 byte with nothing after
// it end the stream there; what was drawn stays. Returns the last row start.
//
// Each row gets its background when the stream reaches it, just before its
// copies, and the rows below the last one reached get theirs at the end; the
// picture is the same as with the background laid first, since the row start
// only moves down and a copy only writes from the cursor on, into its own
// row or rows above it, which already have theirs.
uint32_t ApplyOperations(const uint8_t* diff, uint32_t diffSize, uint8_t* pixels, uint32_t area,
                         uint32_t stride, uint32_t bytesPerPixel, const BackgroundRows& rows) {
    uint32_t rowStart = area - stride;
    rows.Fill(rowStart);
    uint32_t cursor = rowStart; // 0..area
    uint32_t at = DiffHeaderSize;
    while (at < diffSize) {
        uint32_t op = diff[at++];
        if (op != 0) {
            if (bytesPerPixel && op > (area - cursor) / bytesPerPixel)
                break;
            cursor += op * bytesPerPixel;
            continue;
        }
        if (at == diffSize)
            break;
        uint32_t argument = diff[at++];
        if (argument == 0) {
            if (rowStart < stride)
                break;
            rowStart -= stride;
            rows.Fill(rowStart);
            cursor = rowStart;
        } else if (argument == 1) {
            break;
        } else {
            uint32_t pixelCount = argument - 1;
            if (bytesPerPixel && pixelCount > (diffSize - at) / bytesPerPixel)
                break;
            uint32_t bytes = pixelCount * bytesPerPixel; // <= diffSize - at
            if (bytes > area - cursor)
                break;
            std::memcpy(pixels + cursor, diff + at, bytes);
            cursor += bytes;
            at += bytes;
        }
    }
    return rowStart;
}

void DrawPicture(const uint8_t* diff, uint32_t diffSize, uint8_t* pixels, uint32_t area,
                 uint32_t stride, uint32_t width, uint16_t bitCount, uint32_t bytesPerPixel,
                 uint32_t color) {
    if (stride == 0 || area == 0)
        return; // no rows
    BackgroundRows rows(pixels, stride, width, bitCount, color);
    uint32_t lowest = ApplyOperations(diff, diffSize, pixels, area, stride, bytesPerPixel, rows);
    for (uint32_t rowStart = 0; rowStart < lowest; rowStart += stride)
        rows.Fill(rowStart);
}

} // namespace

bool IsDiffImage(const uint8_t* bytes, uint32_t size) {
    return size > DiffConversionThreshold && std::memcmp(bytes, "DIFF", 4) == 0;
}

uint8_t* ConvertDiffToBmp(const uint8_t* diffBytes, uint32_t diffSize, uint32_t backgroundColor,
                          platform::MemoryHandle* bmpHandle) {
    *bmpHandle = nullptr;
    QUORLEND_CHECK(diffSize > DiffHeaderSize);
    if (diffSize < DiffHeaderSize)
        return nullptr;
    uint32_t width = LoadLe32(diffBytes + 4);
    uint32_t height = LoadLe32(diffBytes + 8);
    uint16_t bitCount = LoadLe16(diffBytes + 12);
    // The operations step by the 32-bit reading of the bit count.
    uint32_t bytesPerPixel = LoadLe32(diffBytes + 12) / 8;

    uint32_t stride = BmpRowStride(width, bitCount);
    // A file whose size wraps past 32 bits could not hold its own rows.
    if (height != 0 && stride > (0xFFFFFFFFu - BmpHeaderSize) / height)
        return nullptr;
    uint32_t area = stride * height;
    uint32_t size = area + BmpHeaderSize;

    MovableBlock block;
    uint8_t* bmp = nullptr;
    if (!block.Allocate(size, false) || (bmp = block.Lock()) == nullptr)
        return nullptr;
    WriteBmpHeader(bmp, size, width, height, bitCount);
    DrawPicture(diffBytes, diffSize, bmp + BmpHeaderSize, area, stride, width, bitCount,
                bytesPerPixel, backgroundColor);
    *bmpHandle = block.TakeHandle();
    return bmp;
}

} // namespace quorlend
