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

// Copies a literal run. Runs are short (at most 254 pixels) and many, so a
// library call for each costs more than the copy of most of them: runs of a
// block or more go by whole blocks of a fixed size, which the compiler does
// inline, and one last block that overlaps the one before, all inside the run.
inline void CopyRun(uint8_t* to, const uint8_t* from, uint32_t size) {
    constexpr uint32_t Block = 64;
    if (size < Block) {
        std::memcpy(to, from, size);
        return;
    }
    uint32_t done = 0;
    for (; size - done >= Block; done += Block)
        std::memcpy(to + done, from + done, Block);
    if (done < size)
        std::memcpy(to + size - Block, from + size - Block, Block);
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
    void Fill(uint32_t rowStart) const { FillPart(rowStart, 0, stride_); }

    // Bytes [from, to) of that row (from <= to <= stride) as Fill lays them.
    void FillPart(uint32_t rowStart, uint32_t from, uint32_t to) const {
        QUORLEND_CHECK(from <= to && to <= stride_);
        uint8_t* row = pixels_ + rowStart;
        uint32_t done = from;
        const uint32_t patternEnd = to < filled_ ? to : filled_;
        if (done < patternEnd) {
            // Row byte i is pattern byte i % patternSize_ (whole pixels).
            const uint32_t phase = PatternPhase(done);
            uint32_t part = patternSize_ - phase;
            if (part > patternEnd - done)
                part = patternEnd - done;
            std::memcpy(row + done, pattern_ + phase, part);
            done += part;
            for (; patternEnd - done >= patternSize_; done += patternSize_)
                std::memcpy(row + done, pattern_, patternSize_);
            std::memcpy(row + done, pattern_, patternEnd - done);
            done = patternEnd;
        }
        if (done < to)
            std::memset(row + done, 0, to - done);
    }

private:
    // done % patternSize_, by constants: this runs once for every gap.
    uint32_t PatternPhase(uint32_t done) const {
        switch (patternSize_) {
        case 16 * 2:
            return done % (16 * 2);
        case 16 * 3:
            return done % (16 * 3);
        default:
            return done % (16 * 4);
        }
    }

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
// Every byte is written once where it can be: the row the stream is in gets
// its background only in the gaps before its copies and after the last one,
// and the rows below the last one reached get theirs at the end. The picture
// is the same as with the background laid first, since the row start only
// moves down and a copy only writes from the cursor on, into its own row
// (after what it already has) or rows above it, which are complete.
template <class Painted>
uint32_t ApplyOperations(const uint8_t* diff, uint32_t diffSize, uint8_t* pixels, uint32_t area,
                         uint32_t stride, uint32_t bytesPerPixel, const BackgroundRows& rows,
                         Painted& painted) {
    uint32_t rowStart = area - stride;
    uint32_t rowDone = 0;       // bytes of the current row with their final value: 0..stride
    uint32_t cursor = rowStart; // rowStart + rowDone..area
    uint32_t at = DiffHeaderSize;
    while (at < diffSize) {
        uint32_t op = diff[at++];
        if (op != 0) {
            // 64-bit products instead of divisions: op <= 255, bytesPerPixel < 2^29.
            if (uint64_t(op) * bytesPerPixel > area - cursor)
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
            rows.FillPart(rowStart, rowDone, stride);
            rowStart -= stride;
            rowDone = 0;
            cursor = rowStart;
        } else if (argument == 1) {
            break;
        } else {
            uint32_t pixelCount = argument - 1;
            if (uint64_t(pixelCount) * bytesPerPixel > diffSize - at)
                break;
            uint32_t bytes = pixelCount * bytesPerPixel; // <= diffSize - at
            if (bytes > area - cursor)
                break;
            const uint32_t inRow = cursor - rowStart; // >= rowDone
            if (inRow >= stride) {
                rows.FillPart(rowStart, rowDone, stride); // the copy is in rows above
                rowDone = stride;
            } else {
                rows.FillPart(rowStart, rowDone, inRow);
                rowDone = bytes < stride - inRow ? inRow + bytes : stride;
            }
            CopyRun(pixels + cursor, diff + at, bytes);
            painted.Mark(cursor, bytes);
            cursor += bytes;
            at += bytes;
        }
    }
    rows.FillPart(rowStart, rowDone, stride);
    return rowStart;
}

// The conversion of the module itself, which wants no mask.
struct NothingMarked {
    void Mark(uint32_t, uint32_t) {}
};

// Marks the pixels that copies write into, by the bytes they write: a copy
// that starts or ends inside a pixel (a cursor moved off the pixel grid
// through a row's padding) marks that pixel; bytes of a row's padding belong
// to no pixel.
class MarkedPixels {
public:
    MarkedPixels(DiffPaintMask& mask, uint32_t stride, uint32_t pixelSize)
        : mask_(mask), stride_(stride), pixelSize_(pixelSize),
          pixelBytes_(mask.width() * pixelSize) {}

    // Bytes [at, at + count) of the area, which the caller keeps inside it.
    void Mark(uint32_t at, uint32_t count) {
        const uint32_t end = at + count;
        while (at < end) {
            const uint32_t areaRow = at / stride_;
            const uint32_t rowStart = areaRow * stride_;
            const uint32_t first = at - rowStart;
            const uint32_t last = (end - rowStart < stride_ ? end - rowStart : stride_) - 1;
            if (first < pixelBytes_) {
                const uint32_t lastPixelByte = last < pixelBytes_ ? last : pixelBytes_ - 1;
                // The area's first row is the picture's bottom row.
                uint8_t* row = mask_.row(mask_.height() - 1 - areaRow);
                const uint32_t from = first / pixelSize_, to = lastPixelByte / pixelSize_;
                std::memset(row + from, 255, to - from + 1);
            }
            at = rowStart + last + 1;
        }
    }

private:
    DiffPaintMask& mask_;
    uint32_t stride_;
    uint32_t pixelSize_;  // 1..4
    uint32_t pixelBytes_; // width * pixelSize <= stride
};

template <class Painted>
void DrawPicture(const uint8_t* diff, uint32_t diffSize, uint8_t* pixels, uint32_t area,
                 uint32_t stride, uint32_t width, uint16_t bitCount, uint32_t bytesPerPixel,
                 uint32_t color, Painted& painted) {
    if (stride == 0 || area == 0)
        return; // no rows
    BackgroundRows rows(pixels, stride, width, bitCount, color);
    uint32_t lowest =
        ApplyOperations(diff, diffSize, pixels, area, stride, bytesPerPixel, rows, painted);
    for (uint32_t rowStart = 0; rowStart < lowest; rowStart += stride)
        rows.Fill(rowStart);
}

} // namespace

bool DiffPaintMask::Start(uint32_t width, uint32_t height) {
    Clear();
    // The caller has checked that width * height bytes fit in 32 bits.
    if (!block_.Allocate(width * height, true))
        return false;
    width_ = width;
    height_ = height;
    return true;
}

bool DiffBmpFileSize(const uint8_t* header, uint32_t& size) {
    return FittingBmpFileSize(LoadLe32(header + 4), LoadLe32(header + 8), LoadLe16(header + 12),
                              size);
}

bool IsDiffImage(const uint8_t* bytes, uint32_t size) {
    return size > DiffConversionThreshold && std::memcmp(bytes, "DIFF", 4) == 0;
}

bool DeliveredAsDiffBmp(const uint8_t* first, uint32_t size, uint32_t& bmpSize) {
    return IsDiffImage(first, size) && DiffBmpFileSize(first, bmpSize);
}

uint8_t* ConvertDiffToBmp(const uint8_t* diffBytes, uint32_t diffSize, uint32_t backgroundColor,
                          platform::MemoryHandle* bmpHandle, DiffPaintMask* paintMask) {
    *bmpHandle = nullptr;
    if (paintMask)
        paintMask->Clear();
    QUORLEND_CHECK(diffSize > DiffHeaderSize);
    if (diffSize < DiffHeaderSize)
        return nullptr;
    uint32_t width = LoadLe32(diffBytes + 4);
    uint32_t height = LoadLe32(diffBytes + 8);
    uint16_t bitCount = LoadLe16(diffBytes + 12);
    // The operations step by the 32-bit reading of the bit count.
    uint32_t bytesPerPixel = LoadLe32(diffBytes + 12) / 8;

    uint32_t size = 0;
    if (!DiffBmpFileSize(diffBytes, size))
        return nullptr;
    const uint32_t stride = BmpRowStride(width, bitCount); // unwrapped, as the size is
    const uint32_t area = size - BmpHeaderSize;

    MovableBlock block;
    uint8_t* bmp = nullptr;
    if (!block.Allocate(size, false) || (bmp = block.Lock()) == nullptr)
        return nullptr;
    WriteBmpHeader(bmp, size, width, height, bitCount);
    // A row of whole-byte pixels fits its stride, which makes the mask's
    // width * height bytes no more than the area's.
    const uint32_t pixelSize = bitCount % 8 == 0 ? bitCount / 8u : 0;
    if (paintMask && pixelSize != 0 && area != 0 && width <= stride / pixelSize) {
        if (!paintMask->Start(width, height))
            return nullptr;
        MarkedPixels painted(*paintMask, stride, pixelSize);
        DrawPicture(diffBytes, diffSize, bmp + BmpHeaderSize, area, stride, width, bitCount,
                    bytesPerPixel, backgroundColor, painted);
    } else {
        NothingMarked painted;
        DrawPicture(diffBytes, diffSize, bmp + BmpHeaderSize, area, stride, width, bitCount,
                    bytesPerPixel, backgroundColor, painted);
    }
    *bmpHandle = block.TakeHandle();
    return bmp;
}

} // namespace quorlend
