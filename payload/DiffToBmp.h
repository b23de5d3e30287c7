#pragma once
// DIFF sparse images: rows of pixel runs to skip and runs to copy, turned
// into a BMP file laid over the background colour.
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

constexpr uint32_t DiffHeaderSize = 32; // "DIFF", width, height, bit count, 16 unread bytes

// Builds the BMP file of the DIFF image diffBytes[0..diffSize) (more than 32
// bytes, beginning with "DIFF") in a new movable block. Returns the block's
// bytes, locked once, with its handle in *bmpHandle; null, and a null handle,
// when the block cannot be had or its size does not fit in 32 bits.
uint8_t* ConvertDiffToBmp(const uint8_t* diffBytes, uint32_t diffSize,
                          platform::MemoryHandle* bmpHandle);

} // namespace quorlend
