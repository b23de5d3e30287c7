#pragma once
// DIFF sparse images: rows of pixel runs to skip and runs to copy, turned
// into a BMP file laid over the background colour.
#include "common/ScratchMemory.h"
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

// The size of the BMP file that ConvertDiffToBmp makes of the DIFF image whose
// 32-byte header is `header`; false when it makes none, for a picture no BMP
// file can hold (FittingBmpFileSize), whose decoded bytes are then delivered
// as they are. The listing and the conversion both go by this.
bool DiffBmpFileSize(const uint8_t* header, uint32_t& size);

// Whether decoded data of `size` bytes that begins with `first` (at least
// its first 32 bytes, or all of it when shorter) is delivered as the BMP
// file of a DIFF image, of bmpSize bytes, and not as the data itself: it is
// a DIFF image (IsDiffImage) that a BMP file can hold (DiffBmpFileSize).
bool DeliveredAsDiffBmp(const uint8_t* first, uint32_t size, uint32_t& bmpSize);

// Which pixels of a converted DIFF image its copy operations painted, for a
// caller that lays the picture over something other than the background
// colour (the tool's transparent PNG files). The module itself never asks.
// One byte a pixel, 255 where a copy wrote at least one of the pixel's bytes,
// 0 where the pixel kept the background; rows top to bottom, as the picture
// is seen. Only forms whose pixels are whole bytes (8, 16, 24 and 32 bits)
// have one; for the others, and pictures without pixels, it stays empty.
class DiffPaintMask {
public:
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    const uint8_t* data() const { return block_.data(); }
    bool empty() const { return block_.data() == nullptr; }
    void Clear() {
        block_.Release();
        width_ = height_ = 0;
    }

    // width * height cleared bytes; false (and empty) when out of memory.
    bool Start(uint32_t width, uint32_t height);
    uint8_t* row(uint32_t y) const { return block_.data() + y * width_; }

private:
    ScratchBlock block_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

// Builds the BMP file of the DIFF image diffBytes[0..diffSize) (IsDiffImage)
// over backgroundColor (blue | green << 8 | red << 16) in a new movable block.
// Returns the block's bytes, locked once, with its handle in *bmpHandle; null,
// and a null handle, when the block cannot be had or DiffBmpFileSize makes
// none. With paintMask, also fills it (cleared first); when it cannot be
// had, the conversion fails as if the block could not.
uint8_t* ConvertDiffToBmp(const uint8_t* diffBytes, uint32_t diffSize, uint32_t backgroundColor,
                          platform::MemoryHandle* bmpHandle, DiffPaintMask* paintMask = nullptr);

} // namespace quorlend
