#pragma once
// Composition of one SMSSM picture with its chain of base pictures into a
// 24-bit BMP file: the chain's full picture first, then every difference
// picture on top, each read into its own scratch buffer just before it is
// decoded, and the BMP header in front.
#include "common/ArchiveFile.h"
#include "common/MemberProblem.h"
#include "common/Result.h"

#include <cstdint>

namespace quorlend {

// Where one picture of a chain lies in the archive.
struct SmssmStoredPicture {
    uint32_t position;
    uint32_t size;
};

// Composes chain[firstLevel, depth) (the full picture first, the picture
// wanted last) from archiveFile into bmpFile, the caller's block of bmpLength
// bytes, with statedSize as the file size in its header (the member's listed
// size). Levels below firstLevel are already composed in the block (a kept
// picture); with firstLevel 0 the chain starts on whatever the block holds.
// Each picture's grid comes from its own header; the header written is the
// last picture's. ResultOk with the whole BMP file; ResultNoMemory or
// ResultReadError from the step that failed; ResultUnknownFormat for a block
// too small for the BMP header, a picture shorter than its header or a block
// stream shorter than its flags call for. On failure the block may hold part
// of the chain; the caller releases it. Never writes outside
// bmpFile[0, bmpLength). On failure *problem, when given, says why, and
// whether the fault lies in the picture wanted or in one it is drawn on.
Result ComposeSmssmPicture(uint8_t* bmpFile, uint32_t bmpLength, uint32_t statedSize,
                           const SmssmStoredPicture* chain, uint32_t firstLevel, uint32_t depth,
                           const ArchiveFile& archiveFile, MemberProblem* problem = nullptr);

} // namespace quorlend
