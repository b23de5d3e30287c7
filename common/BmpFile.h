#pragma once
// The BMP files the module builds: a 14-byte file header and a 40-byte
// information header, then the rows bottom first, with no colour table.
#include <cstdint>

namespace quorlend {

constexpr uint32_t BmpHeaderSize = 54; // BITMAPFILEHEADER + BITMAPINFOHEADER

// Bytes per row of a BMP pixel area of that width, in the arithmetic of
// Unsigned (wrapping as it does). 0 for bit counts that BMP files of this
// module never carry.
template <typename Unsigned> constexpr Unsigned BmpRowStrideIn(Unsigned width, uint16_t bitCount) {
    constexpr Unsigned whole4 = ~Unsigned(3); // rows end on 4-byte boundaries
    switch (bitCount) {
    case 1:
    case 4:
        return (((width * bitCount + 7) >> 3) + 3) & whole4;
    case 8:
        return (width + 3) & whole4;
    case 16:
        return (2 * width + 3) & whole4;
    case 24:
        return (3 * width + 3) & whole4;
    case 32:
        return 4 * width;
    default:
        return 0;
    }
}

// The stride in unsigned 32-bit arithmetic, as member records count it (it
// wraps for widths the formats can state but no picture can have).
constexpr uint32_t BmpRowStride(uint32_t width, uint16_t bitCount) {
    return BmpRowStrideIn<uint32_t>(width, bitCount);
}

// Size of a BMP file with that pixel area and the 54-byte header, wrapping
// modulo 2^32 as the member records store it.
constexpr uint32_t BmpFileSize(uint32_t width, uint32_t height, uint16_t bitCount) {
    return BmpRowStride(width, bitCount) * height + BmpHeaderSize;
}

// The size of the BMP file of such a picture when it is one that readers can
// take: width and height within the header's signed 32-bit fields, and rows
// and header within 32 bits counted without wrapping. False for any other,
// whose wrapped size (BmpFileSize) would be no room for its own rows.
bool FittingBmpFileSize(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t& size);

// The 54-byte header of such a file: fileSize as given (it may be wrapped),
// one plane, no compression, every other field 0; a positive height, so the
// rows run bottom-up.
void WriteBmpHeader(uint8_t* bmp, uint32_t fileSize, uint32_t width, uint32_t height,
                    uint16_t bitCount);

} // namespace quorlend
