#pragma once
// VAF archives from a member list: the (offset, size) table, then the
// members' bytes unchanged, in list order. The table ends where a member
// reaches the end of the file, so the last member must not be empty, and
// since the listing reads 4 signature bytes at every member's offset it
// needs at least 4 bytes. Only Stored members: the kind packs nothing.
#include "formats/ArchiveMembers.h"

namespace quorlend {

Result WriteVafArchive(const ArchiveMember* members, uint32_t count, ArchiveLayout& archive,
                       WriteProblem& problem);

} // namespace quorlend
