// The SMSSM encoder against the module's block decoder: full pictures decode
// to exactly their pixels, difference pictures decoded on their base to
// exactly the target, and every stream is as long as its flags call for.
// Input: the grid (1..8 blocks across and down) and the encoding's switches
// in 3 bytes, then the pixels (the base of a difference picture), zeros past
// the input's end, then bytes XORed into a copy of them for the target, so
// that zeros leave blocks unchanged.
#include "common/ByteBuffer.h"
#include "fuzz/FuzzHost.h"
#include "smssm/SmssmBlockDecoder.h"
#include "smssm/SmssmEncoder.h"
#include "smssm/SmssmPictureHeader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace quorlend;
using namespace quorlend::fuzz;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t HeadBytes = 3;
constexpr uint32_t LargestGrid = 8;
constexpr uint32_t BlockBytes = 192; // 8 x 8 pixels of 3 components

// The pixels the member gives when decoded on `onto`; checks the stream's length.
Bytes Decoded(const ByteBuffer& member, Bytes onto) {
    Require(member.size() >= SmssmPictureHeaderSize, "a member shorter than its header");
    const SmssmPictureHeader header = ReadSmssmPictureHeader(member.data());
    const uint8_t* stream = member.data() + SmssmPictureHeaderSize;
    const uint32_t streamLength = uint32_t(member.size() - SmssmPictureHeaderSize);
    uint32_t needed = 0;
    Require(MeasureSmssmBlockStream(header, stream, streamLength, needed) == ResultOk &&
                needed == streamLength,
            "a stream not as long as its flags call for");
    Require(DecodeSmssmBlocks(header, stream, streamLength, onto.data(), uint32_t(onto.size())) ==
                ResultOk,
            "the decoder rejects the encoder's stream");
    return onto;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    if (size < HeadBytes || size > MaxInputSize)
        return 0;
    const uint32_t across = 1 + data[0] % LargestGrid;
    const uint32_t down = 1 + (data[0] / LargestGrid) % LargestGrid;
    SmssmEncoding encoding;
    encoding.emptyBlocks = (data[1] & 1) != 0;
    encoding.minimumCoding = uint8_t((data[1] >> 1) % 3);
    const bool difference = (data[1] & 8) != 0;
    encoding.differenceFlag = uint8_t(1 + data[2] % 255);
    // Sizes at or below the grid's, or the grid's own (0).
    if (data[1] & 16) {
        encoding.width = uint16_t(1 + data[2] % (8 * across));
        encoding.height = uint16_t(1 + (data[2] * 7u) % (8 * down));
    }
    const size_t areaSize = size_t(across) * down * BlockBytes;
    const uint8_t* rest = data + HeadBytes;
    const size_t restSize = size - HeadBytes;
    Bytes base(areaSize, 0);
    std::copy(rest, rest + std::min(restSize, areaSize), base.begin());
    {
        ByteBuffer member;
        const SmssmPixelArea baseArea{across, down, base.data()};
        if (!difference) {
            const Result encoded = EncodeSmssmFullPicture(baseArea, encoding, member);
            if (encoded == ResultNoMemory)
                return 0;
            Require(encoded == ResultOk, "the encoder refused a full picture");
            const SmssmPictureHeader header = ReadSmssmPictureHeader(member.data());
            Require(header.differenceFlag == 0, "a full picture flagged as a difference");
            Require(Decoded(member, Bytes(areaSize, 0)) == base,
                    "a full picture decodes to other pixels");
        } else {
            Bytes target = base;
            for (size_t i = 0; areaSize + i < restSize && i < areaSize; ++i)
                target[i] ^= rest[areaSize + i];
            const SmssmPixelArea targetArea{across, down, target.data()};
            const Result encoded =
                EncodeSmssmDifferencePicture(baseArea, targetArea, encoding, member);
            if (encoded == ResultNoMemory)
                return 0;
            Require(encoded == ResultOk, "the encoder refused a difference picture");
            const SmssmPictureHeader header = ReadSmssmPictureHeader(member.data());
            Require(header.differenceFlag == encoding.differenceFlag,
                    "a difference picture with another flag");
            Require(Decoded(member, base) == target,
                    "a difference picture decodes to other pixels on its base");
        }
    }
    RequireNothingAlive();
    return 0;
}
