#pragma once
// The one extraction frame, for the plug-in and the tool alike: the member
// of an indexed archive produced by its kind's step, then the archive file
// closed and the block's locks undone, in that order, and the block freed
// when the production failed. The caller leaves whatever it holds (the
// plug-in its cache lock) between the production and Finish.
#include "common/ArchiveFile.h"
#include "common/MemberProblem.h"
#include "common/MovableBlock.h"
#include "common/Result.h"
#include "formats/ArchiveIndex.h"
#include "payload/DecodingContext.h"

#include <cstdint>

namespace quorlend {

// The first entry of index at position, or false.
bool FindEntryAt(const ArchiveIndex& index, uint32_t position, uint32_t& entryIndex);

class ExtractionFrame {
public:
    explicit ExtractionFrame(MovableBlock& block) : block_(block) {}
    ExtractionFrame(const ExtractionFrame&) = delete;
    ExtractionFrame& operator=(const ExtractionFrame&) = delete;

    // Produces entry entryIndex of index, read from the archive at path,
    // into the block. The index's kind decides the step, which may use and
    // renew the index's kind state. On ResultOk the block holds the member.
    // *problem, when given, is None on ResultOk; on failure it says why, or
    // stays None for a step that cannot tell (then the result code is all
    // there is).
    Result Produce(const char* path, ArchiveIndex& index, uint32_t entryIndex,
                   const DecodingContext& context, MemberProblem* problem = nullptr);

    // Closes the archive file, undoes the block's locks and, unless result
    // is ResultOk, frees the block; returns result.
    Result Finish(Result result);

private:
    MovableBlock& block_;
    ArchiveFile file_;
};

} // namespace quorlend
