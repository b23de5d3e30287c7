#pragma once
// One member of an indexed archive, produced as the plug-in delivers it:
// the member block, the archive file and the step of the member's kind.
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

// Produces entry entryIndex of index, read from the archive at path, into
// block. The kind of the entry decides the step, which may use and renew
// what the index keeps (its chain keep). The caller owns file and block so
// that it decides the order in which they are released; on ResultOk block
// holds the member, unlocked or locked once. *problem, when given, is None
// on ResultOk; on failure it says why, or stays None for a step that cannot
// tell (then the result code is all there is).
Result ProduceMember(const char* path, ArchiveIndex& index, uint32_t entryIndex,
                     const DecodingContext& context, ArchiveFile& file, MovableBlock& block,
                     MemberProblem* problem = nullptr);

} // namespace quorlend
