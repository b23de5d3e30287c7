#include "formats/LzwMember.h"

#include "common/BmpFile.h"
#include "payload/DiffToBmp.h"
#include "payload/LzwDecoder.h"
#include "payload/LzwFormat.h"
#include "payload/LzwHeader.h"
#include "payload/LzwPeek.h"

namespace quorlend {

Result DeliveredLzwSize(const ArchiveFile& file, uint32_t position, uint32_t compressedSize,
                        uint32_t declaredSize, uint32_t& deliveredSize) {
    uint8_t decoded[LzwPeekMaxBytes];
    uint32_t decodedSize = 0;
    MemberProblem problem = MemberProblem::None;
    Result result =
        PeekMember(file, position, compressedSize, LzwPeekMaxBytes, decoded, decodedSize, &problem);
    if (problem == MemberProblem::ClaimsTooMuch) {
        deliveredSize = 0; // refused before anything is allocated for it
        return ResultOk;
    }
    if (result != ResultOk)
        return result;
    // Extraction decodes all the member declares and converts a DIFF image;
    // the peek's bytes are the first of those. More than 32 declared bytes
    // always peek a full 32 (the rest zero when the stream stops early),
    // enough for the width, height and bit count.
    static_assert(LzwPeekMaxBytes >= DiffConversionThreshold, "the peek sees the DIFF header");
    // A DIFF image that no BMP file can hold is delivered as it decodes.
    uint32_t bmpSize = 0;
    deliveredSize = DeliveredAsDiffBmp(decoded, declaredSize, bmpSize) ? bmpSize : declaredSize;
    return ResultOk;
}

Result ClassifyLzwMember(const ArchiveFile& file, const ArchiveEntry& entry, MemberType& type) {
    static_assert(MemberSniffBytes <= LzwPeekMaxBytes, "the peek gives what is sniffed");
    const FileInfo& info = entry.info;
    // Extraction converts a DIFF image by the size the member declares, as
    // the listing does; a head that cannot be read declares nothing.
    // Only a member that holds its whole header decodes, so the head is read
    // no further than the member.
    uint8_t head[LzwAcpHeaderSize];
    const uint32_t headBytes = info.compsize < LzwAcpHeaderSize ? info.compsize : LzwAcpHeaderSize;
    LzwHeader header;
    uint32_t declared = 0;
    if (file.ReadAt(info.position, head, headBytes) == ResultOk &&
        ParseLzwHeader(head, headBytes, header))
        declared = header.declaredSize;
    uint8_t first[MemberSniffBytes] = {};
    uint32_t decoded = 0;
    Result result =
        PeekMember(file, info.position, info.compsize, MemberSniffBytes, first, decoded);
    if (result == ResultReadError)
        return result;
    if (result != ResultOk)
        type = MemberType::Data; // nothing decodes
    else if (IsDiffImage(first, declared))
        type = MemberType::DiffSprite;
    else
        type = ClassifyPlainBytes(first, decoded);
    return ResultOk;
}

Result ProduceLzwMember(const MemberSource& source, MovableBlock& block) {
    const FileInfo& info = source.info();
    platform::MemoryHandle handle = nullptr;
    // A DIFF member is listed with the size of its BMP file, which can be
    // smaller than the DIFF data (a picture without gaps): capping the decoding
    // there would lose its last rows. The member is decoded to the size it
    // declares; every other member's listed size is that same size.
    Result result = DecodeMember(source.file, info.position, info.compsize, &handle, UncappedOutput,
                                 source.context, &source.problem);
    if (result == ResultOk)
        block.Adopt(handle);
    return result;
}

} // namespace quorlend
