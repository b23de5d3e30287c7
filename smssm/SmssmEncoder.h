#pragma once
// SMSSM picture members from pixels, lossless: every coded block takes, per
// component, the narrowest residual coding that reproduces its values
// exactly (Residual8 always can). A difference picture stores only the
// blocks that differ from its base picture.
#include "common/ByteBuffer.h"
#include "common/Result.h"

#include <cstdint>

namespace quorlend {

// A pixel area as the decoder fills it: 8 * blocksDown rows of
// 24 * blocksAcross bytes, row 0 first (the bottom row as shown), three
// components a pixel.
struct SmssmPixelArea {
    uint32_t blocksAcross = 0; // 0..255
    uint32_t blocksDown = 0;   // 0..255
    const uint8_t* bytes = nullptr;
};

struct SmssmEncoding {
    // Header fields; a width or height of 0 stands for the block grid's.
    uint16_t width = 0;
    uint16_t height = 0;
    // Of a difference picture: any value but 0 (the archive links a base
    // only for 1).
    uint8_t differenceFlag = 1;
    // Flag 128 for black blocks of a full picture and unchanged blocks of
    // a difference picture; off, every block is coded.
    bool emptyBlocks = true;
    // No component narrower than this coding (0..3: Residual2..Residual8).
    uint8_t minimumCoding = 0;
};

// The member bytes of a full picture of `pixels` (appended to `member`,
// cleared first). ResultUnknownFormat when the grid passes 255 blocks or
// minimumCoding 3; ResultNoMemory when the output cannot be had.
Result EncodeSmssmFullPicture(const SmssmPixelArea& pixels, const SmssmEncoding& encoding,
                              ByteBuffer& member);

// The member bytes of a difference picture that, decoded on top of `base`,
// gives `target`. Also ResultUnknownFormat when the grids differ or the
// difference flag is 0.
Result EncodeSmssmDifferencePicture(const SmssmPixelArea& base, const SmssmPixelArea& target,
                                    const SmssmEncoding& encoding, ByteBuffer& member);

} // namespace quorlend
