#include "smssm/SmssmComposition.h"

#include "common/BmpRowStride.h"
#include "common/ByteOrder.h"
#include "common/ScratchMemory.h"
#include "smssm/SmssmBlockDecoder.h"
#include "smssm/SmssmPictureHeader.h"

#include <cstring>

namespace quorlend {
namespace {

// Counts the pictures from entryIndex down to the one without a base. A chain
// of distinct pictures is at most entryCount long, so a chain that needs
// another step after entryCount pictures has come back to one of them.
Result MeasureChain(const ArchiveEntry* entries, uint32_t entryCount, uint32_t entryIndex,
                    uint32_t& depth) {
    if (entryIndex >= entryCount)
        return ResultUnknownFormat;
    uint32_t pictures = 0;
    uint32_t index = entryIndex;
    for (;;) {
        ++pictures;
        const int32_t base = entries[index].baseIndex;
        if (base == -1)
            break;
        if (base < 0 || uint32_t(base) >= entryCount || pictures == entryCount)
            return ResultUnknownFormat;
        index = uint32_t(base);
    }
    depth = pictures;
    return ResultOk;
}

void WriteBmpHeader(uint8_t* bmp, uint32_t fileSize, uint16_t width, uint16_t height) {
    std::memset(bmp, 0, BmpHeaderSize);
    bmp[0] = 'B';
    bmp[1] = 'M';
    StoreLe32(bmp + 2, fileSize);
    StoreLe32(bmp + 10, BmpHeaderSize);
    StoreLe32(bmp + 14, 40); // information header size
    StoreLe32(bmp + 18, width);
    StoreLe32(bmp + 22, height); // positive: rows bottom-up
    StoreLe16(bmp + 26, 1);      // planes
    StoreLe16(bmp + 28, 24);     // bits per pixel; compression and the rest stay 0
}

// Reads one picture of the chain and decodes it into the pixel area. The
// chain's first picture also clears the part of the area it does not write
// itself, so that no byte of the block reaches the host unset.
Result ComposeLevel(uint8_t* bmpFile, uint32_t bmpLength, const ArchiveEntry& entry,
                    const ArchiveFile& archiveFile, bool firstOfChain) {
    const uint32_t compsize = entry.info.compsize;
    ScratchBlock member;
    if (!member.Allocate(compsize))
        return ResultNoMemory;
    if (archiveFile.SeekTo(entry.info.position) != ResultOk)
        return ResultReadError;
    if (archiveFile.ReadExact(member.data(), compsize) != ResultOk)
        return ResultReadError;
    if (compsize < SmssmPictureHeaderSize)
        return ResultUnknownFormat;

    const SmssmPictureHeader header = ReadSmssmPictureHeader(member.data());
    uint8_t* pixels = bmpFile + BmpHeaderSize;
    const uint32_t pixelLength = bmpLength - BmpHeaderSize;
    const uint8_t* blockStream = member.data() + SmssmPictureHeaderSize;
    const uint32_t streamLength = compsize - SmssmPictureHeaderSize;
    if (firstOfChain) {
        uint32_t needed = 0;
        Result measured = MeasureSmssmBlockStream(header, blockStream, streamLength, needed);
        if (measured != ResultOk)
            return measured;
        uint32_t covered = header.differenceFlag == 0 ? SmssmPixelAreaSize(header) : 0;
        if (covered < pixelLength)
            std::memset(pixels + covered, 0, pixelLength - covered);
    }
    Result result = DecodeSmssmBlocks(header, blockStream, streamLength, pixels, pixelLength);
    if (result != ResultOk)
        return result;
    WriteBmpHeader(bmpFile, entry.info.filesize, header.width, header.height);
    return ResultOk;
}

} // namespace

Result ComposeSmssmPicture(uint8_t* bmpFile, uint32_t bmpLength, uint32_t entryIndex,
                           const ArchiveEntry* entries, uint32_t entryCount,
                           const ArchiveFile& archiveFile) {
    if (bmpLength < BmpHeaderSize)
        return ResultUnknownFormat; // a wrapped filesize: no room for the header
    uint32_t depth = 0;
    Result result = MeasureChain(entries, entryCount, entryIndex, depth);
    if (result != ResultOk)
        return result;

    // The chain, full picture first. depth <= entryCount, and a table of
    // entryCount entries fits 32 bits, so 4 * depth does too.
    ScratchBlock chainBlock;
    if (!chainBlock.Allocate(depth * uint32_t(sizeof(uint32_t))))
        return ResultNoMemory;
    uint8_t* chain = chainBlock.data();
    uint32_t index = entryIndex;
    for (uint32_t level = depth; level > 0; --level) {
        StoreLe32(chain + 4 * (level - 1), index);
        index = uint32_t(entries[index].baseIndex); // the last step reads -1, unused
    }

    for (uint32_t level = 0; level < depth; ++level) {
        const ArchiveEntry& entry = entries[LoadLe32(chain + 4 * level)];
        result = ComposeLevel(bmpFile, bmpLength, entry, archiveFile, level == 0);
        if (result != ResultOk)
            return result;
    }
    return ResultOk;
}

} // namespace quorlend
