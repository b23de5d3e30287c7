#pragma once
// VAF: a headerless table of (offset, size) pairs, ended by the pair whose
// member ends exactly at the end of the file; members are stored unchanged.
#include "formats/ArchiveKindInfo.h"

namespace quorlend {

Result ProbeVaf(const char* path, uint32_t* count);
Result ProbeVaf(FileWindow& window, uint32_t* count);
Result IndexVaf(const ArchiveFile& file, uint32_t archiveSize, uint32_t count,
                ArchiveEntry* entries);
// A stored member by its first bytes as they are.
Result ClassifyVafMember(const ArchiveFile& file, const ArchiveEntry& entry, MemberType& type);
// Copies the member's filesize bytes from its position into the frame's block.
Result CopyVafMember(const MemberSource& source, MovableBlock& block);

} // namespace quorlend
