#include "common/BmpFile.h"

#include "common/ByteOrder.h"

#include <cstring>

namespace quorlend {

bool FittingBmpFileSize(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t& size) {
    constexpr uint32_t LargestSide = 0x7FFFFFFF; // the header's fields are signed
    if (width > LargestSide || height > LargestSide)
        return false;
    // The rule in 64 bits: a width below 2^31 of at most 32 bits a pixel
    // cannot overflow them.
    const uint64_t stride = BmpRowStrideIn<uint64_t>(width, bitCount);
    // The rows' own rule must not wrap either (4-bit rows of 2^30 pixels or
    // more do, in width * 4), or the stride the rows are drawn with is not
    // the one the size counts.
    if (stride != BmpRowStride(width, bitCount))
        return false;
    const uint64_t whole = stride * height + BmpHeaderSize; // < 2^34 * 2^31
    if (whole > 0xFFFFFFFFu)
        return false;
    size = uint32_t(whole);
    return true;
}

void WriteBmpHeader(uint8_t* bmp, uint32_t fileSize, uint32_t width, uint32_t height,
                    uint16_t bitCount) {
    std::memset(bmp, 0, BmpHeaderSize);
    bmp[0] = 'B';
    bmp[1] = 'M';
    StoreLe32(bmp + 2, fileSize);
    StoreLe32(bmp + 10, BmpHeaderSize);
    StoreLe32(bmp + 14, 40); // information header size
    StoreLe32(bmp + 18, width);
    StoreLe32(bmp + 22, height);
    StoreLe16(bmp + 26, 1); // planes
    StoreLe16(bmp + 28, bitCount);
}

} // namespace quorlend
