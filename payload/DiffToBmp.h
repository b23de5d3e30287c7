#pragma once
// DIFF sparse images: rows of pixel runs to skip and runs to copy, turned
// into a BMP file laid over the background colour.
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

constexpr uint32_t DiffHeaderSize = 32; // "DIFF", width, height, bit count, 16 unread bytes

// Decoded data is a DIFF image, which the module delivers as a BMP file, when
// it is longer than its 32-byte header and begins with "DIFF". Shorter data
// is delivered as it decodes, whatever its first bytes. The listing applies
// the same rule to a member's declared size and first decoded bytes.
constexpr uint32_t DiffConversionThreshold = DiffHeaderSize;
bool IsDiffImage(const uint8_t* bytes, uint32_t size);

// Builds the BMP file of the DIFF image diffBytes[0..diffSize) (IsDiffImage)
// over backgroundColor (blue | green << 8 | red << 16) in a new movable block.
// Returns the block's bytes, locked once, with its handle in *bmpHandle; null,
// and a null handle, when the block cannot be had or its size does not fit in
// 32 bits.
uint8_t* ConvertDiffToBmp(const uint8_t* diffBytes, uint32_t diffSize, uint32_t backgroundColor,
                          platform::MemoryHandle* bmpHandle);

} // namespace quorlend
