#pragma once
// The walk over a picture's block grid that every decoder path shares: flags
// and records in block order, empty blocks, and the bounds of a pixel area
// shorter than the grid. A path supplies only how one coded block is decoded
// and written (its Kernel).
#include "smssm/SmssmPictureHeader.h"

#include <cstring>

namespace quorlend {

// One coded block's three components as cell values, row by row (cell
// 8 * row + column). In a difference picture these are already value - 128.
struct SmssmBlockValues {
    uint8_t component[3][SmssmBlockCells];
};

// Writes the bytes of a block that lie below pixelLength and no others.
// cells null: an empty block of a full picture (zeros).
inline void StoreSmssmBlockBounded(const SmssmBlockValues* cells, bool difference, uint8_t* pixels,
                                   uint32_t pixelLength, uint32_t blockOffset, uint32_t rowStride) {
    for (uint32_t r = 0; r < 8; ++r) {
        const uint32_t rowOffset = blockOffset + r * rowStride;
        for (uint32_t x = 0; x < 8; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                const uint32_t at = rowOffset + 3 * x + c;
                if (at >= pixelLength)
                    continue;
                const uint8_t value = cells ? cells->component[c][8 * r + x] : 0;
                pixels[at] = difference ? uint8_t(pixels[at] + value) : value;
            }
    }
}

// A Kernel object (made once per picture; it may hold the path's constants)
// provides:
//   struct Block;  one decoded coded block, held however the path likes
//   template <bool Difference>
//   const uint8_t* Decode(uint8_t flag, const uint8_t* record, Block&) const;
//       decodes the record of a coded block (seeds and three fields) and
//       returns the first byte after it; in a difference picture the values
//       are value - 128
//   void Store(const Block&, uint8_t* block, uint32_t rowStride) const;
//   void Add(const Block&, uint8_t* block, uint32_t rowStride) const;
//       set, or add to, the 8 rows of 24 bytes at block, rowStride apart
//   void ToCells(const Block&, SmssmBlockValues&) const;
//
// Walks a stream that MeasureSmssmBlockStream has accepted, so every record
// the flags call for is there. Returns the first data byte after the last
// record it read.
template <bool Difference, class Kernel>
inline const uint8_t* WalkSmssmBlocks(const Kernel& kernel, const SmssmPictureHeader& header,
                                      const uint8_t* blockStream, uint8_t* pixels,
                                      uint32_t pixelLength) {
    const uint32_t nx = header.blocksAcross;
    const uint32_t ny = header.blocksDown;
    const uint8_t* flags = blockStream;
    const uint8_t* data = blockStream + nx * ny;
    if (nx == 0 || ny == 0)
        return data;
    const uint32_t rowStride = SmssmBlockSide * SmssmBytesPerPixel * nx; // 24 * nx
    const uint32_t blockRowBytes = SmssmBlockSide * rowStride;           // 192 * nx
    // Block rows below this one lie wholly inside the pixel area.
    const uint32_t wholeBlockRows =
        pixelLength / blockRowBytes < ny ? pixelLength / blockRowBytes : ny;

    typename Kernel::Block block;
    for (uint32_t by = 0; by < ny; ++by) {
        const uint32_t blockRowOffset = by * blockRowBytes;
        if (blockRowOffset >= pixelLength)
            break; // nothing more of the picture fits
        const bool whole = by < wholeBlockRows;
        for (uint32_t bx = 0; bx < nx; ++bx) {
            const uint8_t flag = *flags++;
            const uint32_t blockOffset = blockRowOffset + 24 * bx;
            if (flag == SmssmEmptyBlockFlag) {
                if (Difference)
                    continue;
                if (whole) {
                    for (uint32_t r = 0; r < 8; ++r)
                        std::memset(pixels + blockOffset + r * rowStride, 0, 24);
                } else {
                    StoreSmssmBlockBounded(nullptr, false, pixels, pixelLength, blockOffset,
                                           rowStride);
                }
                continue;
            }
            data = kernel.template Decode<Difference>(flag, data, block);
            if (!whole) {
                SmssmBlockValues cells;
                kernel.ToCells(block, cells);
                StoreSmssmBlockBounded(&cells, Difference, pixels, pixelLength, blockOffset,
                                       rowStride);
            } else if (Difference) {
                kernel.Add(block, pixels + blockOffset, rowStride);
            } else {
                kernel.Store(block, pixels + blockOffset, rowStride);
            }
        }
    }
    return data;
}

} // namespace quorlend
