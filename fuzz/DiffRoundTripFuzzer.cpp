// The DIFF encoder against the module's conversion: a picture and its paint
// mask from the input become a DIFF image that converts to a BMP file with
// exactly the painted pixels' bytes and exactly the mask. Input: the width
// (1..64) and the bit count (8, 16, 24 or 32) in 2 bytes, then per row the
// pixels and a byte a pixel whose low bit says painted; rows as the input
// holds whole ones (at most 64).
#include "common/ByteBuffer.h"
#include "common/ByteOrder.h"
#include "fuzz/FuzzHost.h"
#include "payload/DiffEncoder.h"
#include "payload/DiffToBmp.h"
#include "platform/Platform.h"
#include "plugin/Settings.h"

#include <cstring>
#include <vector>

namespace {

using namespace quorlend;
using namespace quorlend::fuzz;

constexpr uint32_t BmpHeadSize = 54; // file and info headers; no palette for whole-byte pixels
constexpr uint32_t LargestSide = 64;

void CheckConversion(const DiffSource& source, const uint8_t* bmp, uint32_t bmpSize,
                     const DiffPaintMask& mask) {
    const uint32_t pixelSize = source.bitCount / 8u;
    const uint32_t stride = (source.width * pixelSize + 3) & ~3u;
    Require(bmpSize >= BmpHeadSize + size_t(stride) * source.height, "a BMP file too short");
    Require(LoadLe32(bmp + 18) == source.width && LoadLe32(bmp + 22) == source.height,
            "a BMP file of another size");
    Require(mask.width() == source.width && mask.height() == source.height,
            "a paint mask of another size");
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x) {
            const size_t at = size_t(y) * source.width + x;
            const bool painted = source.painted[at] != 0;
            Require((mask.row(y)[x] != 0) == painted, "the paint mask is not the input's");
            if (!painted)
                continue;
            const uint8_t* got =
                bmp + BmpHeadSize + size_t(source.height - 1 - y) * stride + x * pixelSize;
            Require(std::memcmp(got, source.pixels + at * pixelSize, pixelSize) == 0,
                    "a painted pixel converts to other bytes");
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    if (size < 2 || size > MaxInputSize)
        return 0;
    static const uint16_t bitCounts[] = {8, 16, 24, 32};
    const uint32_t width = 1 + data[0] % LargestSide;
    const uint16_t bitCount = bitCounts[data[1] % 4];
    const uint32_t pixelSize = bitCount / 8u;
    const size_t rowBytes = size_t(width) * (pixelSize + 1);
    const uint32_t height = uint32_t(std::min<size_t>((size - 2) / rowBytes, LargestSide));
    if (height == 0)
        return 0;
    std::vector<uint8_t> pixels, painted;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + 2 + y * rowBytes;
        pixels.insert(pixels.end(), row, row + size_t(width) * pixelSize);
        for (uint32_t x = 0; x < width; ++x)
            painted.push_back(row[size_t(width) * pixelSize + x] & 1);
    }
    const DiffSource source{width, height, bitCount, pixels.data(), painted.data()};
    {
        ByteBuffer diff;
        const Result encoded = EncodeDiff(source, diff);
        if (encoded == ResultNoMemory)
            return 0;
        Require(encoded == ResultOk, "the encoder refused a picture a BMP file holds");
        Require(IsDiffImage(diff.data(), uint32_t(diff.size())), "not a DIFF image");
        DiffPaintMask mask;
        platform::MemoryHandle handle = nullptr;
        const uint8_t* bmp = ConvertDiffToBmp(diff.data(), uint32_t(diff.size()),
                                              DefaultBackgroundColor, &handle, &mask);
        if (bmp != nullptr) {
            CheckConversion(source, bmp, platform::MovableSize(handle), mask);
            platform::UnlockMovable(handle);
            platform::FreeMovable(handle);
        }
    }
    RequireNothingAlive();
    return 0;
}
