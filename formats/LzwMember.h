#pragma once
// BIN and VCT members: the size their listing gives and their extraction step.
#include "formats/ArchiveKindInfo.h"

namespace quorlend {

// The size extraction delivers for an LZW member that declares declaredSize
// decoded bytes: that size, or for a DIFF image of more than 32 bytes the
// size of the BMP file it becomes (when a BMP file can hold it), or 0 for a
// member that declares more than its codes can produce (damaged: only its
// own extraction fails). Learns it from the member's first decoded bytes,
// read a small chunk at a time. Otherwise returns the peek's result
// (ResultReadError, or ResultUnknownFormat when nothing decodes);
// deliveredSize is set on ResultOk only.
Result DeliveredLzwSize(const ArchiveFile& file, uint32_t position, uint32_t compressedSize,
                        uint32_t declaredSize, uint32_t& deliveredSize);

// A packed member by its first decoded bytes; a DIFF image by the size it
// declares, as extraction converts it. A member whose head cannot be read
// declares nothing, and one whose first bytes do not decode is Data.
Result ClassifyLzwMember(const ArchiveFile& file, const ArchiveEntry& entry, MemberType& type);

// Decodes the entry's compsize stored bytes at its position, all the member
// declares, and leaves the decoder's block in `block`. When the context has a
// paint mask, a DIFF image also fills it (the block is the same); any other
// member leaves it empty.
Result ProduceLzwMember(const MemberSource& source, MovableBlock& block);

} // namespace quorlend
