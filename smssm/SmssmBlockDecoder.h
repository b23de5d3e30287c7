#pragma once
// The SMSSM block picture decoder: one picture's block stream into a 24-bit
// pixel area laid out as a bottom-up BMP pixel array of 8*ny rows of 24*nx
// bytes, as a full picture or as a difference on top of what the area holds.
#include "common/Result.h"
#include "smssm/SmssmPictureHeader.h"

#include <cstdint>

namespace quorlend {

// The bytes of block stream (flags and records) that the header's grid and
// flags call for. ResultUnknownFormat when the stream's streamLength bytes
// are fewer than that; `needed` is written only on ResultOk.
Result MeasureSmssmBlockStream(const SmssmPictureHeader& header, const uint8_t* blockStream,
                               uint32_t streamLength, uint32_t& needed);

// Decodes the picture into pixels[0, pixelLength). A stream shorter than its
// flags call for is refused with ResultUnknownFormat before anything is
// written. A pixel area shorter than the grid's 192*nx*ny bytes is filled as
// far as it reaches: every byte below pixelLength gets its value, nothing at
// or beyond it is touched. A grid of 0 across or down leaves the pixels as
// they are. Never reads past blockStream + streamLength.
Result DecodeSmssmBlocks(const SmssmPictureHeader& header, const uint8_t* blockStream,
                         uint32_t streamLength, uint8_t* pixels, uint32_t pixelLength);

} // namespace quorlend
