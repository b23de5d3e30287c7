#include "formats/LzwMember.h"

#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "payload/DiffToBmp.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwPeek.h"

namespace quorlend {

Result DeliveredLzwSize(const ArchiveFile& file, uint32_t position, uint32_t compressedSize,
                        uint32_t declaredSize, uint32_t& deliveredSize) {
    uint8_t decoded[LzwPeekMaxBytes];
    uint32_t decodedSize = 0;
    Result result =
        PeekMember(file, position, compressedSize, LzwPeekMaxBytes, decoded, decodedSize);
    if (result != ResultOk)
        return result;
    // Extraction decodes all the member declares and converts a DIFF image;
    // the peek's bytes are the first of those. More than 32 declared bytes
    // always peek a full 32 (the rest zero when the stream stops early),
    // enough for the width, height and bit count.
    static_assert(LzwPeekMaxBytes >= DiffConversionThreshold, "the peek sees the DIFF header");
    deliveredSize = declaredSize;
    if (IsDiffImage(decoded, declaredSize))
        deliveredSize =
            BmpFileSize(LoadLe32(decoded + 4), LoadLe32(decoded + 8), LoadLe16(decoded + 12));
    return ResultOk;
}

namespace {

// DecodeMember's steps with the DIFF image's paint mask: the same block,
// the same result codes. A conversion that fails (no block, no mask) leaves
// the decoded bytes, as it does there, and the mask empty.
Result ProduceWithPaintMask(const MemberSource& source, MovableBlock& block) {
    const FileInfo& info = source.info();
    DiffPaintMask& mask = *source.context.paintMask;
    mask.Clear();
    LzwDecoder decoder;
    Result result = decoder.Load(source.file, info.position, info.compsize);
    if (result != ResultOk)
        return result;
    MovableBlock decoded;
    uint32_t size = UncappedOutput;
    uint8_t* bytes = decoder.Expand(decoded, size);
    if (!bytes)
        return ResultUnknownFormat;
    if (IsDiffImage(bytes, size)) {
        platform::MemoryHandle bmp = nullptr;
        if (ConvertDiffToBmp(bytes, size, source.context.backgroundColor, &bmp, &mask))
            decoded.Adopt(bmp);
    }
    decoded.UnlockFully();
    block.Adopt(decoded.TakeHandle());
    return ResultOk;
}

} // namespace

Result ProduceLzwMember(const MemberSource& source, MovableBlock& block) {
    if (source.context.paintMask)
        return ProduceWithPaintMask(source, block);
    const FileInfo& info = source.info();
    platform::MemoryHandle handle = nullptr;
    // A DIFF member is listed with the size of its BMP file, which can be
    // smaller than the DIFF data (a picture without gaps): capping the decoding
    // there would lose its last rows. The member is decoded to the size it
    // declares; every other member's listed size is that same size.
    Result result = DecodeMember(source.file, info.position, info.compsize, &handle, UncappedOutput,
                                 source.context);
    if (result == ResultOk)
        block.Adopt(handle);
    return result;
}

} // namespace quorlend
