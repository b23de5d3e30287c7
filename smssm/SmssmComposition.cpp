#include "smssm/SmssmComposition.h"

#include "common/BmpFile.h"
#include "common/ScratchMemory.h"
#include "smssm/SmssmBlockDecoder.h"
#include "smssm/SmssmPictureHeader.h"

#include <cstring>

namespace quorlend {
namespace {

// Reads one picture of the chain and decodes it into the pixel area. The
// chain's first picture also clears the part of the area it does not write
// itself, so that no byte of the block reaches the host unset.
// damaged names the problem of bad picture data at this level.
Result ComposeLevel(uint8_t* bmpFile, uint32_t bmpLength, uint32_t statedSize,
                    const SmssmStoredPicture& picture, const ArchiveFile& archiveFile,
                    bool firstOfChain, MemberProblem damaged, MemberProblem* problem) {
    const uint32_t compsize = picture.size;
    ScratchBlock member;
    if (!member.Allocate(compsize)) {
        // A stored size that wrapped (pictures out of order) asks for more
        // than the file holds; only that can be told apart from want of memory.
        const MemberProblem why = ReadProblem(archiveFile, picture.position, compsize);
        return ReportProblem(problem, why == MemberProblem::PastEnd ? why : MemberProblem::NoMemory,
                             ResultNoMemory);
    }
    if (archiveFile.SeekTo(picture.position) != ResultOk ||
        archiveFile.ReadExact(member.data(), compsize) != ResultOk)
        return ReportProblem(problem, ReadProblem(archiveFile, picture.position, compsize),
                             ResultReadError);
    if (compsize < SmssmPictureHeaderSize)
        return ReportProblem(problem, damaged, ResultUnknownFormat);

    const SmssmPictureHeader header = ReadSmssmPictureHeader(member.data());
    uint8_t* pixels = bmpFile + BmpHeaderSize;
    const uint32_t pixelLength = bmpLength - BmpHeaderSize;
    const uint8_t* blockStream = member.data() + SmssmPictureHeaderSize;
    const uint32_t streamLength = compsize - SmssmPictureHeaderSize;
    if (firstOfChain) {
        uint32_t needed = 0;
        Result measured = MeasureSmssmBlockStream(header, blockStream, streamLength, needed);
        if (measured != ResultOk)
            return ReportProblem(problem, damaged, measured);
        uint32_t covered = header.differenceFlag == 0 ? SmssmPixelAreaSize(header) : 0;
        if (covered < pixelLength)
            std::memset(pixels + covered, 0, pixelLength - covered);
    }
    Result result = DecodeSmssmBlocks(header, blockStream, streamLength, pixels, pixelLength);
    if (result != ResultOk)
        return ReportProblem(problem, damaged, result);
    WriteBmpHeader(bmpFile, statedSize, header.width, header.height, 24);
    return ResultOk;
}

} // namespace

Result ComposeSmssmPicture(uint8_t* bmpFile, uint32_t bmpLength, uint32_t statedSize,
                           const SmssmStoredPicture* chain, uint32_t firstLevel, uint32_t depth,
                           const ArchiveFile& archiveFile, MemberProblem* problem) {
    if (bmpLength < BmpHeaderSize) // a wrapped filesize: no room for the header
        return ReportProblem(problem, MemberProblem::TooLarge, ResultUnknownFormat);
    for (uint32_t level = firstLevel; level < depth; ++level) {
        const MemberProblem damaged =
            level + 1 == depth ? MemberProblem::DamagedPicture : MemberProblem::DamagedBasePicture;
        Result result = ComposeLevel(bmpFile, bmpLength, statedSize, chain[level], archiveFile,
                                     level == 0, damaged, problem);
        if (result != ResultOk)
            return result;
    }
    return ResultOk;
}

} // namespace quorlend
