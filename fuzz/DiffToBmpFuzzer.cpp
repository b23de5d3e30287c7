// ConvertDiffToBmp on its own. Input: the DIFF image after its magic (the
// target puts "DIFF" in front, as the decoder only converts such data), so
// width, height, bit count, 16 unread bytes, then the operation stream.
// The image is converted as it stands, then, when its header asks for more,
// again as a small picture: width and height cut to 10 bits and the bit count
// to 8, so that the operations are drawn even where the header's picture is
// beyond the fuzzer's memory. Checks that every write stays in the BMP block
// and every read in the image (ASan), the block's size and header, and what a
// failure leaves.
#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "fuzz/FuzzHost.h"
#include "payload/DiffToBmp.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using namespace quorlend;
using namespace quorlend::fuzz;

constexpr uint32_t SmallSide = 0x3FF;
constexpr uint16_t SmallBitCount = 0xFF;

void Convert(const uint8_t* diff, uint32_t diffSize) {
    const uint32_t width = LoadLe32(diff + 4);
    const uint32_t height = LoadLe32(diff + 8);
    const uint16_t bitCount = LoadLe16(diff + 12);
    const uint64_t wholeSize = uint64_t(BmpRowStride(width, bitCount)) * height + BmpHeaderSize;
    uint32_t fittingSize = 0;
    const bool fits = DiffBmpFileSize(diff, fittingSize);
    Require(!fits || fittingSize == wholeSize, "a fitting size that is not the rows' size");

    platform::MemoryHandle handle = reinterpret_cast<platform::MemoryHandle>(0x5E17);
    // The header's unread bytes choose the background.
    const uint32_t background = LoadLe32(diff + 16) & 0x00FFFFFF;
    uint8_t* bmp = ConvertDiffToBmp(diff, diffSize, background, &handle);
    if (bmp) {
        Require(fits, "a BMP of a picture no BMP file can hold");
        Require(handle != nullptr, "a BMP without its handle");
        Require(platform::MovableLockCount(handle) == 1, "the BMP block is not locked once");
        Require(wholeSize == platform::MovableSize(handle), "a BMP block of another size");
        Require(std::memcmp(bmp, "BM", 2) == 0 && LoadLe32(bmp + 2) == wholeSize,
                "a BMP header that does not give the block's size");
        platform::UnlockMovable(handle);
        platform::FreeMovable(handle);
    } else {
        Require(handle == nullptr, "a failed conversion without the null handle");
        Require(!fits || wholeSize > MaxAllocation, "a conversion that fits failed");
    }
    RequireNothingAlive();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    if (size > MaxInputSize)
        return 0;
    const uint32_t diffSize = uint32_t(size + 4);
    if (diffSize <= DiffHeaderSize)
        return 0;
    // Exactly diffSize bytes, so that ASan sees the first byte beyond.
    std::unique_ptr<uint8_t[]> diff(new uint8_t[diffSize]);
    std::memcpy(diff.get(), "DIFF", 4);
    std::memcpy(diff.get() + 4, data, size);
    Convert(diff.get(), diffSize);

    const uint32_t width = LoadLe32(diff.get() + 4);
    const uint32_t height = LoadLe32(diff.get() + 8);
    const uint16_t bitCount = LoadLe16(diff.get() + 12);
    if (width > SmallSide || height > SmallSide || bitCount > SmallBitCount) {
        StoreLe32(diff.get() + 4, width & SmallSide);
        StoreLe32(diff.get() + 8, height & SmallSide);
        StoreLe16(diff.get() + 12, uint16_t(bitCount & SmallBitCount));
        Convert(diff.get(), diffSize);
    }
    return 0;
}
