// DecodeSmssmBlocks on its own. Input: the 8-byte picture header, one byte
// by which the pixel area falls short of the grid (0: the whole grid), then
// the block stream. Checks: never a byte outside the pixel area (ASan), and a
// stream refused as too short leaves the pixels as they were, in agreement
// with MeasureSmssmBlockStream.
#include "common/Result.h"
#include "fuzz/FuzzHost.h"
#include "smssm/SmssmBlockDecoder.h"
#include "smssm/SmssmPictureHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t Untouched = 0x5A;
// A refused stream is tried against a small area only: nothing may be
// written, so the size of the area does not matter.
constexpr uint32_t RefusedAreaCap = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorlend;
    using namespace quorlend::fuzz;
    BeginInput();
    if (size < SmssmPictureHeaderSize + 1 || size > MaxInputSize)
        return 0;
    const SmssmPictureHeader header = ReadSmssmPictureHeader(data);
    const uint32_t shortfall = data[SmssmPictureHeaderSize];
    const uint8_t* stream = data + SmssmPictureHeaderSize + 1;
    const uint32_t streamLength = uint32_t(size - SmssmPictureHeaderSize - 1);

    uint32_t needed = 0;
    const Result measured = MeasureSmssmBlockStream(header, stream, streamLength, needed);
    Require(measured == ResultOk || measured == ResultUnknownFormat,
            "MeasureSmssmBlockStream gave an unexpected code");
    if (measured == ResultOk)
        Require(needed <= streamLength, "measured more stream than there is");

    const uint32_t area = SmssmPixelAreaSize(header);
    uint32_t pixelLength = area > shortfall ? area - shortfall : 0;
    if (measured != ResultOk && pixelLength > RefusedAreaCap)
        pixelLength = RefusedAreaCap;
    // Exactly pixelLength bytes, so that ASan sees the first byte beyond.
    std::vector<uint8_t> pixels(pixelLength, Untouched);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[pixelLength ? pixelLength : 1]);
    std::copy(pixels.begin(), pixels.end(), exact.get());

    const Result decoded =
        DecodeSmssmBlocks(header, stream, streamLength, exact.get(), pixelLength);
    Require(decoded == measured, "the decoder and the measure disagree about the stream");
    if (decoded != ResultOk)
        for (uint32_t i = 0; i < pixelLength; ++i)
            Require(exact[i] == Untouched, "a refused stream wrote pixels");
    RequireNothingAlive();
    return 0;
}
