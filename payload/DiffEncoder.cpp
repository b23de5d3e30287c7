#include "payload/DiffEncoder.h"

#include "common/BmpFile.h"
#include "payload/DiffToBmp.h"

#include <cstddef>

namespace quorlend {
namespace {

constexpr uint32_t LongestSkip = 255; // skip n: n = 1..255
constexpr uint32_t LongestCopy = 254; // copy n - 1 pixels: n = 2..255
constexpr uint8_t OperationEscape = 0;
constexpr uint8_t NextRowOperation = 0;
constexpr uint8_t EndOperation = 1;

void PutLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// The operations of one picture. Painted(x, y) tells a painted pixel; Copy(x,
// y, count, out) appends count pixels of row y from x on.
template <typename Painted, typename Copy>
Result EncodeOperations(uint32_t width, uint32_t height, uint16_t bitCount, Painted painted,
                        Copy copy, ByteBuffer& diff) {
    diff.Clear();
    uint32_t bmpSize = 0;
    if (bitCount == 0 || bitCount % 8 != 0 || bitCount > 32 ||
        !FittingBmpFileSize(width, height, bitCount, bmpSize))
        return ResultUnknownFormat;
    uint8_t header[DiffHeaderSize] = {'D', 'I', 'F', 'F'};
    PutLe32(header + 4, width);
    PutLe32(header + 8, height);
    header[12] = uint8_t(bitCount);
    header[13] = uint8_t(bitCount >> 8); // bytes 14-15 stay 0: both readings of the bit count agree
    if (!diff.Append(header, DiffHeaderSize))
        return ResultNoMemory;

    // Rows after the last painted one need nothing: the end operation leaves
    // them background.
    uint32_t rowsWithPaint = 0;
    for (uint32_t y = height; y > 0 && rowsWithPaint == 0; --y)
        for (uint32_t x = 0; x < width; ++x)
            if (painted(x, y - 1)) {
                rowsWithPaint = y;
                break;
            }

    for (uint32_t y = 0; y < rowsWithPaint; ++y) {
        if (y > 0) {
            const uint8_t nextRow[2] = {OperationEscape, NextRowOperation};
            if (!diff.Append(nextRow, 2))
                return ResultNoMemory;
        }
        uint32_t x = 0;
        while (x < width) {
            uint32_t run = 0;
            if (!painted(x, y)) {
                while (x + run < width && !painted(x + run, y))
                    ++run;
                if (x + run < width) // the gap that ends a row needs no skip
                    for (uint32_t left = run; left > 0;) {
                        const uint32_t step = left < LongestSkip ? left : LongestSkip;
                        if (!diff.AppendByte(uint8_t(step)))
                            return ResultNoMemory;
                        left -= step;
                    }
            } else {
                while (x + run < width && run < LongestCopy && painted(x + run, y))
                    ++run;
                const uint8_t operation[2] = {OperationEscape, uint8_t(run + 1)};
                if (!diff.Append(operation, 2) || !copy(x, y, run, diff))
                    return ResultNoMemory;
            }
            x += run;
        }
    }
    const uint8_t end[2] = {OperationEscape, EndOperation};
    return diff.Append(end, 2) ? ResultOk : ResultNoMemory;
}

} // namespace

Result EncodeDiff(const DiffSource& source, ByteBuffer& diff) {
    const uint32_t pixelSize = source.bitCount / 8u;
    // The row length in bytes fits 32 bits: FittingBmpFileSize has checked
    // the stride before any pixel is read.
    auto painted = [&](uint32_t x, uint32_t y) {
        return source.painted[size_t(y) * source.width + x] != 0;
    };
    auto copy = [&](uint32_t x, uint32_t y, uint32_t count, ByteBuffer& out) {
        const uint8_t* from = source.pixels + (size_t(y) * source.width + x) * pixelSize;
        return out.Append(from, count * pixelSize);
    };
    return EncodeOperations(source.width, source.height, source.bitCount, painted, copy, diff);
}

Result EncodeDiffFromRgba(const uint8_t* rgba, uint32_t width, uint32_t height, ByteBuffer& diff) {
    constexpr uint16_t StoredBits = 24;
    auto painted = [&](uint32_t x, uint32_t y) {
        return rgba[(size_t(y) * width + x) * 4 + 3] != 0;
    };
    auto copy = [&](uint32_t x, uint32_t y, uint32_t count, ByteBuffer& out) {
        if (!out.Reserve(count * 3))
            return false;
        const uint8_t* from = rgba + (size_t(y) * width + x) * 4;
        uint8_t* to = out.data() + out.size();
        for (uint32_t i = 0; i < count; ++i, from += 4, to += 3) {
            to[0] = from[2]; // BMP pixels are blue, green, red
            to[1] = from[1];
            to[2] = from[0];
        }
        out.SetSize(out.size() + count * 3);
        return true;
    };
    return EncodeOperations(width, height, StoredBits, painted, copy, diff);
}

} // namespace quorlend
