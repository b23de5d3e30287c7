#pragma once
// The extraction step of BIN and VCT members: the decoder makes the block.
#include "formats/ArchiveKinds.h"

namespace quorlend {

// Decodes the entry's compsize stored bytes at its position with its
// filesize as the output cap, and leaves the decoder's block in `block`.
Result ProduceLzwMember(const MemberSource& source, MovableBlock& block, uint8_t* output);

} // namespace quorlend
