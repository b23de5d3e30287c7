/*
 * Measures a block stream from its flags, then hands it to the decoder path chosen for this call.
 * The paths do no length checks of their own on the stream, so measuring has to come first.
 */
#include "smssm/SmssmBlockDecoder.h"

#include "common/Check.h"
#include "smssm/SmssmBlockPaths.h"
#include "smssm/SmssmDecoderPath.h"

namespace quorlend {
namespace {

SmssmBlocksPath PathFunction(SmssmDecoderPath path) {
    switch (path) {
    case SmssmDecoderPath::Scalar:
        break;
#if defined(QUORLEND_SMSSM_VECTOR_PATHS)
    case SmssmDecoderPath::Ssse3:
        return &DecodeSmssmBlocksSsse3;
    case SmssmDecoderPath::Sse41:
        return &DecodeSmssmBlocksSse41;
    case SmssmDecoderPath::Avx2:
        return &DecodeSmssmBlocksAvx2;
#else
    default:
        break;
#endif
    }
    return &DecodeSmssmBlocksScalar;
}

} // namespace

Result MeasureSmssmBlockStream(const SmssmPictureHeader& header, const uint8_t* blockStream,
                               uint32_t streamLength, uint32_t& needed) {
    // At most 255 * 255 flags and records of at most 195 bytes: no sum wraps.
    const uint32_t flagCount = uint32_t(header.blocksAcross) * header.blocksDown;
    // Must precede the loop: it keeps the flag reads inside the stream and streamLength -
    // flagCount from wrapping. A 2 by 2 grid in 100 bytes leaves 96 for records.
    if (flagCount > streamLength)
        return ResultUnknownFormat;
    uint32_t records = 0;
    for (uint32_t i = 0; i < flagCount; ++i)
        records += SmssmBlockRecordSize(blockStream[i]);
    if (records > streamLength - flagCount)
        return ResultUnknownFormat;
    needed = flagCount + records;
    return ResultOk;
}

Result DecodeSmssmBlocks(const SmssmPictureHeader& header, const uint8_t* blockStream,
                         uint32_t streamLength, uint8_t* pixels, uint32_t pixelLength) {
    uint32_t needed = 0;
    Result result = MeasureSmssmBlockStream(header, blockStream, streamLength, needed);
    if (result != ResultOk)
        return result;
    const uint8_t* end =
        PathFunction(ActiveSmssmDecoderPath())(header, blockStream, pixels, pixelLength);
    // Less than needed is normal when the pixel area is short: with one block across, two down and
    // 192 pixel bytes, the walk stops before the second block's record.
    QUORLEND_CHECK(uint32_t(end - blockStream) <= needed);
    (void)end;
    return ResultOk;
}

} // namespace quorlend
