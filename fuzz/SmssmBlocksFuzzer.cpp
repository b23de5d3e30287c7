// DecodeSmssmBlocks on its own. Input: the 8-byte picture header, one byte
// by which the pixel area falls short of the grid (0: the whole grid), then
// the block stream. Checks: never a byte outside the pixel area (ASan), a
// stream refused as too short leaves the pixels as they were, in agreement
// with MeasureSmssmBlockStream, and every decoder path the processor has
// gives the plain path's bytes.
#include "common/Result.h"
#include "fuzz/FuzzHost.h"
#include "smssm/SmssmBlockDecoder.h"
#include "smssm/SmssmDecoderPath.h"
#include "smssm/SmssmPictureHeader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t Untouched = 0x5A; // where the input has no byte to start a pixel from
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
    // Starting pixels from the input's own bytes, so that a difference
    // picture adds to varied values.
    std::vector<uint8_t> before(pixelLength, Untouched);
    for (uint32_t i = 0; i < pixelLength && i < streamLength; ++i)
        before[i] = stream[streamLength - 1 - i];

    std::vector<uint8_t> plain;
    for (SmssmDecoderPath path : AllSmssmDecoderPaths) {
        if (!UseSmssmDecoderPath(path))
            continue;
        // Exactly pixelLength bytes, so that ASan sees the first byte beyond.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[pixelLength ? pixelLength : 1]);
        std::copy(before.begin(), before.end(), exact.get());
        const Result decoded =
            DecodeSmssmBlocks(header, stream, streamLength, exact.get(), pixelLength);
        Require(decoded == measured, "the decoder and the measure disagree about the stream");
        if (decoded != ResultOk)
            Require(std::equal(before.begin(), before.end(), exact.get()),
                    "a refused stream wrote pixels");
        if (path == SmssmDecoderPath::Scalar)
            plain.assign(exact.get(), exact.get() + pixelLength);
        else
            Require(std::equal(plain.begin(), plain.end(), exact.get()),
                    "a vector decoder path disagrees with the plain one");
    }
    UseSmssmDecoderPath(PreferredSmssmDecoderPath());
    RequireNothingAlive();
    return 0;
}
