#pragma once
// The 8 bytes at the start of every SMSSM picture member, and the block flag
// and component codings that the block stream behind them uses.
#include <cstdint>

namespace quorlend {

constexpr uint32_t SmssmPictureHeaderSize = 8;
constexpr uint32_t SmssmBlockSide = 8;         // pixels across and down a block
constexpr uint32_t SmssmBlockCells = 64;       // cells of one component of a block
constexpr uint32_t SmssmBytesPerPixel = 3;     // components 0, 1, 2: blue, green, red
constexpr uint32_t SmssmSeedBytes = 3;         // one seed per component
constexpr uint32_t SmssmBlockPixelBytes = 192; // 8 rows of 8 pixels of 3 bytes
constexpr uint8_t SmssmEmptyBlockFlag = 0x80;  // only this whole byte; 0x81 is coded

struct SmssmPictureHeader {
    uint8_t differenceFlag; // 0: full picture; anything else: difference picture
    uint16_t width;         // pixels; goes into the BMP header and the member size
    uint16_t height;
    uint8_t blocksAcross; // nx: 0..255
    uint8_t blocksDown;   // ny: 0..255
};

// Reads the header from the member's first SmssmPictureHeaderSize bytes.
SmssmPictureHeader ReadSmssmPictureHeader(const uint8_t* memberBytes);

// The 2-bit field of a block flag that says how one component's residuals
// are stored.
enum class ComponentCoding : uint8_t { Residual2 = 0, Residual4 = 1, Residual6 = 2, Residual8 = 3 };

// Bytes of one component's residual data: 16, 32, 48 or 64.
constexpr uint32_t ResidualBytes(ComponentCoding coding) {
    return 16 * (uint32_t(coding) + 1);
}

// Coding of component 0, 1 or 2 from a coded block's flag (bits 5-4, 3-2, 1-0).
constexpr ComponentCoding CodingOfComponent(uint8_t flag, uint32_t component) {
    return ComponentCoding((flag >> (4 - 2 * component)) & 3);
}

// Data bytes a block with this flag takes in the stream after the flags:
// 0 for an empty block, otherwise the seeds and three residual fields (51 to 195).
constexpr uint32_t SmssmBlockRecordSize(uint8_t flag) {
    if (flag == SmssmEmptyBlockFlag)
        return 0;
    return SmssmSeedBytes + ResidualBytes(CodingOfComponent(flag, 0)) +
           ResidualBytes(CodingOfComponent(flag, 1)) + ResidualBytes(CodingOfComponent(flag, 2));
}

// Bytes of the pixel area that a block grid fills: 192 * nx * ny (at most
// 12,484,800, so it never wraps).
constexpr uint32_t SmssmPixelAreaSize(const SmssmPictureHeader& header) {
    return SmssmBlockPixelBytes * header.blocksAcross * header.blocksDown;
}

} // namespace quorlend
