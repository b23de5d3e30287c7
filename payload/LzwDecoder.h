#pragma once
// Decoding of one LZW member stream into a movable block: the decoder's
// context for one call, and DecodeMember, which runs it.
#include "common/ArchiveFile.h"
#include "common/MemberProblem.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "common/ScratchMemory.h"
#include "payload/DecodingContext.h"
#include "payload/LzwExpander.h"
#include "payload/LzwHeader.h"
#include "payload/LzwWorkAreaKeep.h"
#include "platform/Platform.h"

#include <cstdint>

namespace quorlend {

class LzwDecoder {
public:
    // Allocates the stored-bytes block, takes the two work areas (kept ones,
    // or new blocks), then reads the member's compressedSize stored bytes at
    // position in one read. ResultNoMemory or ResultReadError; the blocks go
    // with the decoder (the work areas back to their keep, LzwWorkAreaKeep.h).
    // On failure *problem, when given, says why.
    Result Load(const ArchiveFile& file, uint32_t position, uint32_t compressedSize,
                MemberProblem* problem = nullptr);
    // Expand, then the DIFF step; the unlocked result block, or null (and
    // *problem, when given, set as Expand sets it).
    platform::MemoryHandle Decode(uint32_t outputCap, const DecodingContext& context,
                                  MemberProblem* problem = nullptr);
    // Decodes into a block of N = min(decoded size, size) bytes, left locked
    // in `output`, whose bytes after the decoded ones are zero; size becomes
    // N. Null (size 0, output empty) when N is 0 (*problem Empty), the header
    // is not all there (DamagedLzwStream; Empty when nothing is stored), the
    // decoded size is more than the codes can produce (ClaimsTooMuch), or the
    // block cannot be had (NoMemory).
    uint8_t* Expand(MovableBlock& output, uint32_t& size, MemberProblem* problem = nullptr);

private:
    ScratchBlock compressed_;
    LzwWorkAreaBlock dictionary_{LzwWorkAreaKind::Dictionary};
    LzwWorkAreaBlock decodeStack_{LzwWorkAreaKind::DecodeStack};
    LzwExpander expander_;
    LzwHeader header_;
    bool hasHeader_ = false; // the stored bytes hold a whole header
};

// An output cap that leaves the member's own decoded size in force.
constexpr uint32_t UncappedOutput = 0xFFFFFFFF;

// Decodes compressedSize stored bytes at position with at most outputCap
// decoded bytes. ResultOk: *outputHandle is an unlocked movable block (a BMP
// file over the context's background colour when the data was a DIFF image).
// ResultUnknownFormat: *outputHandle is null. ResultNoMemory, ResultReadError:
// not written. On failure *problem, when given, says why (an empty member, a
// damaged stream and a decoded block out of memory are all
// ResultUnknownFormat).
Result DecodeMember(const ArchiveFile& file, uint32_t position, uint32_t compressedSize,
                    platform::MemoryHandle* outputHandle, uint32_t outputCap,
                    const DecodingContext& context, MemberProblem* problem = nullptr);

} // namespace quorlend
